// Economic evaluation of the stand.
#pragma once

#include "stand/records.h"

namespace vando {

// Reset the stand's economic records when a tree list is read.
void StartStandEconomics(Program& p);
void EconomicsMenu(Program& p);

}  // namespace vando
