#include "guides/guides.h"

namespace vando {

// The stocking guides are not built yet.
void ShowStockingGuides(Program& p) {
  p.con.Say(" The stocking guide is not available yet.");
}

}  // namespace vando
