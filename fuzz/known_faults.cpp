#include "known_faults.h"

#include <cmath>
#include <cstdlib>

namespace vando::fuzz {
namespace {

// VANDO_FUZZ_KNOWN_FAULTS=1 in the environment lets every input through,
// to see whether the faults set aside are mended.
bool LookForKnownFaults() {
  static const bool on = std::getenv("VANDO_FUZZ_KNOWN_FAULTS") != nullptr;
  return on;
}

// The value shows in a fixed-point field of w columns with d decimals.
bool Fits(float v, int w, int d) {
  return std::isfinite(v) && std::fabs(v) < std::pow(10.0f, static_cast<float>(w - d - 2));
}

bool FitsInt(long long v, int w) { return v > -std::pow(10.0, w - 1) && v < std::pow(10.0, w); }

}  // namespace

bool OptionsOutsideMenuRules(const RunOptions& o) {
  if (LookForKnownFaults()) return false;
  return o.A < 1 || o.A > 10 || o.B < o.A || o.B > 999 || o.C < 0 || o.C > 99;
}

bool RewriteBeyondFields(std::string_view runopt) {
  if (LookForKnownFaults()) return false;
  return runopt.find('*') != std::string_view::npos;
}

bool StandBeyondFileFields(const Program& p) {
  if (LookForKnownFaults()) return false;
  if (p.trees.NUMTRS <= 0) return true;
  if (!FitsInt(p.st.year, 8) || !FitsInt(p.st.age, 8)) return true;
  // A site index is saved as a whole number in four columns: below 0.5 it
  // reads back as none (and takes the stand's), from 999.5 on it runs into
  // the next one. A forester's range of site indices refuses both.
  for (float site : p.st.SITE)
    if (!(site >= 0.5f && site < 999.5f)) return true;
  // A figure below 0.05 but not 0 is saved as 0.0, which reads back as
  // none given (a crown ratio of 0 is predicted anew).
  auto lost = [](float v) { return v != 0 && std::fabs(v) < 0.05f; };
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    const TreeRecord& r = p.trees.at(i);
    if (!Fits(r.DBH, 6, 1) || !Fits(r.CR, 6, 1) || !Fits(r.TPA, 8, 1)) return true;
    if (lost(r.DBH) || lost(r.CR) || lost(r.TPA)) return true;
  }
  return false;
}

bool HasLongNumber(const std::uint8_t* data, std::size_t size, int digits) {
  if (LookForKnownFaults()) return false;
  int run = 0;
  for (std::size_t i = 0; i < size; ++i) {
    run = data[i] >= '0' && data[i] <= '9' ? run + 1 : 0;
    if (run >= digits) return true;
  }
  return false;
}

}  // namespace vando::fuzz
