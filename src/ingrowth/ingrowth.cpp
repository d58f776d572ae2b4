#include "ingrowth/ingrowth.h"

namespace vando {

// Ingrowth entry is not built yet.
void AddIngrowth(Program&) {}

}  // namespace vando
