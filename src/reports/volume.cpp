// The tree volume and weight function: every wood figure of the program
// comes from here, one record (the current-record buffer) at a time.
#include <algorithm>
#include <cmath>
#include <string>

#include "reports/reports.h"
#include "text/format.h"

namespace vando {
namespace {

constexpr float kMerchMinDBH = 5.0f;   // inches; smaller trees are residue only
constexpr float kSmallTreeA = 3.912f;  // pounds per tree at 1 inch
constexpr float kSmallTreeB = 2.43239f;
constexpr float kPoundsPerTon = 2000.0f;
constexpr int kRatioRows = 13;
constexpr float kRatioTopDBH = 33.0f;  // every larger tree uses the last row

// Volume of one tree by the growth-form equation, coefficient set `t`.
template <std::size_t N>
float GrowthForm(const std::array<float, N>& t, int g, float S, float D) {
  const float c1 = SpeciesTable::Coef(t, 4, g, 1);
  const float c2 = SpeciesTable::Coef(t, 4, g, 2);
  const float c3 = SpeciesTable::Coef(t, 4, g, 3);
  const float c4 = SpeciesTable::Coef(t, 4, g, 4);
  return c1 * std::pow(S, c2) * (1.0f - std::exp(-c3 * std::pow(D, c4)));
}

// Second-rule factor: 2-inch rows from 9 inches, hardwood column first.
float BoardFootRatio(const Program& p, const TreeRecord& t) {
  const int whole = static_cast<int>(std::min(t.DBH, kRatioTopDBH) - 9.0f);
  // Below 9 inches the nearest row is the first.
  const int row = std::max(whole / 2 + 1, 1);
  const int column = t.KELD >= 300 ? 1 : 2;
  return p.sp.BFRATIO.at((column - 1) * kRatioRows + (row - 1));
}

// Residue of a tree of 5 inches or more: tops and limbs, or the whole
// tree when it is a cull; tons per acre.
float ResidueTons(Program& p, const TreeRecord& t, bool debug) {
  const int set = t.CLAS <= 20 ? 1 : 2;
  const int base = (set - 1) * 4 * kGroups + (t.GRP - 1) * 4;
  const float VA = p.sp.WTCOEF.at(base), VB = p.sp.WTCOEF.at(base + 1);
  const float VC = p.sp.WTCOEF.at(base + 2), VD = p.sp.WTCOEF.at(base + 3);
  const float BOLEWT = VA * std::pow(t.DBH, VB);  // tons per tree
  float TOPWT = VC * std::pow(t.DBH, VD);
  float TOTWT = BOLEWT + TOPWT;
  TOPWT *= t.TPA;
  TOTWT *= t.TPA;
  if (debug) {
    p.Report(" VA,VB,VC,VD= " + F(VA, 10, 2) + F(VB, 10, 2) + F(VC, 10, 2) + F(VD, 10, 2));
    p.Report(" BOLEWT,TOPWT,TOTWT= " + F(BOLEWT, 10, 2) + F(TOPWT, 10, 2) + F(TOTWT, 10, 2));
  }
  return t.CLAS == 40 ? TOTWT : TOPWT;
}

// Residue of the current record: tons (figure 4) and cubic feet (figure 5)
// from one weight.
Residue ResidueOf(Program& p, bool debug) {
  const TreeRecord& t = p.trees.cur;
  const float WDENS = p.sp.WDENS.at(t.GRP - 1);
  if (t.DBH < kMerchMinDBH) {
    const float W = kSmallTreeA * std::pow(t.DBH, kSmallTreeB);  // pounds per tree
    return {t.TPA * W / kPoundsPerTon, t.TPA * W / WDENS};
  }
  const float tons = ResidueTons(p, t, debug);
  return {tons, tons * kPoundsPerTon / WDENS};
}

float Figure(Program& p, int KEY, bool debug) {
  const TreeRecord& t = p.trees.cur;
  const int g = t.GRP;
  const float D = t.DBH;
  const float S = p.st.SITE.at(g - 1);
  const bool sawlog = t.CLAS == 20 && D >= p.sp.SAWDBH.at(g - 1);
  switch (KEY) {
    case 1:
      if (D < kMerchMinDBH) return 0;
      if (t.CLAS == 20) return GrowthForm(p.sp.CFMA, g, S, D) * t.TPA;
      if (t.CLAS == 30) return GrowthForm(p.sp.CFMU, g, S, D) * t.TPA;
      return 0;
    case 2: {
      if (!sawlog) return 0;
      const float V = GrowthForm(p.sp.BFSAW, g, S, D) * t.TPA;  // International 1/4
      return p.opt.H == 2 ? V * BoardFootRatio(p, t) : V;
    }
    case 3:
      return sawlog ? GrowthForm(p.sp.CFSAW, g, S, D) * t.TPA : 0;
    default: {
      const Residue r = ResidueOf(p, debug);
      return KEY == 4 ? r.tons : r.cuft;
    }
  }
}

}  // namespace

Residue VOLResidue(Program& p) {
  const TreeRecord& t = p.trees.cur;
  // The debug lines and the error line are those of the two calls.
  if (p.opt.F != 0 || t.DBH <= 0 || t.STAT == kDead) return {VOL(p, 4), VOL(p, 5)};
  return ResidueOf(p, false);
}

float VOL(Program& p, int KEY) {
  const TreeRecord& t = p.trees.cur;
  if (KEY < 1 || KEY > 5 || t.DBH <= 0 || t.STAT == kDead) {
    p.con.Line(Dev::Screen, " ERROR IN FUNCTION VOL.  VOLUME SET TO 0");
    return 0;
  }
  const bool debug = p.opt.F != 0;
  if (debug)
    p.Report(" " + X(5) + "KEY=" + I(KEY, 3) + ", ISG=" + I(t.GRP, 3) + ", ISPP=" +
             I(t.KELD, 4) + ", DIABH=" + F(t.DBH, 8, 1) + ", TREEFAC=" + F(t.TPA, 8, 1) +
             ", ITREECL=" + I(t.CLAS, 3));
  const float result = Figure(p, KEY, debug);
  if (debug) p.Report(" " + X(5) + "VOLUME = " + F(result, 8, 2));
  return result;
}

}  // namespace vando
