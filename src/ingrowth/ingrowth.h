// Ingrowth: new tree records between cycles.
#pragma once

#include "stand/records.h"

namespace vando {

void AddIngrowth(Program& p);

}  // namespace vando
