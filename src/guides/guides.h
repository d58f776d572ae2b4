// Stocking guides and the graphics layer under them.
#pragma once

#include "stand/records.h"

namespace vando {

// Draws the oak or shortleaf pine stocking guide with the stand history;
// reached from the management menu.
void ShowStockingGuides(Program& p);

}  // namespace vando
