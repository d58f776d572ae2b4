// Management between cycles.
#pragma once

#include "stand/records.h"

namespace vando {

// One pass of the management menu; true when the user left it with Z.
bool ManagementMenu(Program& p);
// Value the year's harvest and the residual stand.
void ValueHarvest(Program& p);

}  // namespace vando
