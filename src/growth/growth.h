// The growth cycle: every standing record grown interval by interval.
#pragma once

#include "stand/records.h"

namespace vando {

// e^x with x held to -88..88, so that no overflow can occur.
float BoundedExp(float x);
// Class index 1..50 of a diameter for BAGTR: one-inch classes, 49 inches
// and up in the last; any float, NaN included, gives an index.
int BagtrIndex(float dbh);
// Advance the stand by one cycle of option B years in steps of option A.
void GrowCycle(Program& p);

}  // namespace vando
