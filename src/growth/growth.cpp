#include "growth/growth.h"

#include <algorithm>
#include <cmath>

namespace vando {

float BoundedExp(float x) { return std::exp(std::clamp(x, -88.0f, 88.0f)); }

// Placeholder until the growth model lands: only the calendar advances.
void GrowCycle(Program& p) {
  p.st.year += p.opt.B;
  p.st.age += p.opt.B;
}

}  // namespace vando
