#include "stand/tree_file.h"

#include <cmath>

namespace vando {

float CrownModel(const SpeciesTable& sp, int g, float basalArea, float dbh) {
  float c1 = SpeciesTable::Coef(sp.crown, 4, g, 1);
  float c2 = SpeciesTable::Coef(sp.crown, 4, g, 2);
  float c3 = SpeciesTable::Coef(sp.crown, 4, g, 3);
  float c4 = SpeciesTable::Coef(sp.crown, 4, g, 4);
  return c1 / (1.0f + c2 * basalArea) + c3 * (1.0f - std::exp(c4 * dbh));
}

}  // namespace vando
