#include "manage/manage.h"

namespace vando {

// Harvest valuation is not built yet.
void ValueHarvest(Program&) {}

}  // namespace vando
