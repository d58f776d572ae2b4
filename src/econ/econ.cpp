#include "econ/econ.h"

namespace vando {

void StartStandEconomics(Program& p) {
  p.econ.baseYear = p.hdr.year;
  p.econ.NC = p.econ.NR = p.econ.N = 0;
}

// The economics menu is not built yet.
void EconomicsMenu(Program&) {}

}  // namespace vando
