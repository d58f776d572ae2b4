#include "growth/growth.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "stand/tree_file.h"
#include "text/format.h"

namespace vando {

namespace {

constexpr float kSmallestDBH = 0.000001f;  // inches; a diameter is never 0
constexpr float kLeastGrowth = 0.000001f;  // sq ft per year
constexpr float kModifierCap = 200.0f;     // sq ft per acre: no growth at or above
constexpr float kDyingTPA = 0.1f;          // fewer trees per acre than this die
constexpr float kCrownMin = 0.5f, kCrownMax = 9.5f;
constexpr int kBagtrSize = 50;             // one-inch classes, the last open

// BAGTR[j - 1]: basal area (sq ft per acre) of standing records whose class
// index is j or more.
using Bagtr = std::array<float, kBagtrSize>;

// Running sums of one interval over the standing records.
struct IntervalSums {
  float BA = 0;      // sq ft per acre
  float DBHxTPA = 0; // inches x trees per acre
  float TPA = 0;     // trees per acre
};

// A line assembled in place, so that the cycle's own messages need no heap.
class Line {
 public:
  Line& operator<<(std::string_view s) {
    std::size_t n = std::min(s.size(), buf_.size() - len_);
    std::copy_n(s.data(), n, buf_.data() + len_);
    len_ += n;
    return *this;
  }
  operator std::string_view() const { return {buf_.data(), len_}; }

 private:
  std::array<char, 132> buf_;
  std::size_t len_ = 0;
};


void FormBagtr(const TreeList& t, Bagtr& BAGTR) {
  BAGTR.fill(0.0f);
  for (int i = 1; i <= t.NUMTRS; ++i) {
    const TreeRecord& r = t.at(i);
    if (Standing(r)) BAGTR[BagtrIndex(r.DBH) - 1] += r.BA;
  }
  for (int j = kBagtrSize - 1; j >= 1; --j) BAGTR[j - 1] += BAGTR[j];
}

// Values of one tree's interval that the debug block shows.
struct TreeTrace {
  float POT, POT1, POT2, MOD, G, DBHMORT, q, PMRATE;
};

void TreeDebug(Program& p, int i, const TreeRecord& r, int L, const TreeTrace& t) {
  p.Report("0TREE INFO FOR TREE # " + I(i, 3) + ", PRAVO CODE=" + I(r.GRP, 4) +
           ", CROWN=" + F(r.CR, 9, 6));
  p.Report("  POT=" + F(t.POT, 9, 6) + " POT1=" + F(t.POT1, 9, 6) + " POT2=" + F(t.POT2, 9, 6));
  p.Report("  MOD=" + F(t.MOD, 9, 6) + "     ACTUAL BA GROWTH (1 YR)=" + F(t.G, 9, 6) +
           "  NEW DBH=" + F(r.DBH, 9, 6));
  p.Report("  DBHMORT=" + F(t.DBHMORT, 9, 6) + "  1 YR PMRATE=" + F(t.q, 9, 6) + "  " +
           I(L, 2) + " YR PMRATE=" + F(t.PMRATE, 9, 6));
  p.Report("     NEW TPA=" + F(r.TPA, 9, 6));
}

// What one interval holds fixed for every tree.
struct IntervalTerms {
  int L;           // years
  float standRoom; // sqrt(1 - Bm / 200): room left by the stand basal area
};

// The terms of one tree that need only its size at the start of the
// interval and BAGTR. They are formed for all records before any grows, so
// that their exponentials and powers overlap instead of waiting on each other.
struct StartTerms {
  float POT1;      // size curve of the potential
  float MOD;       // competition modifier
  float sizeTerm;  // p2 (DBHMORT + 1)^p3 E(X1) of the mortality logit
};

StartTerms FormStartTerms(const Program& p, const Bagtr& BAGTR, const IntervalTerms& k,
                          const TreeRecord& r) {
  const SpeciesTable& sp = p.sp;
  const int g = r.GRP;
  const float DBH = r.DBH <= 0.0f ? kSmallestDBH : r.DBH;
  const int j = BagtrIndex(DBH);
  const float s = kBAFactor * DBH * DBH;  // sq ft, one stem
  StartTerms t{};

  // Potential: the size curve; site and crown come in with POT2.
  const float b1 = SpeciesTable::Coef(sp.potential, 6, g, 1);
  const float b2 = SpeciesTable::Coef(sp.potential, 6, g, 2);
  const float b3 = SpeciesTable::Coef(sp.potential, 6, g, 3);
  t.POT1 = b1 * std::pow(s, b2) - b3 * s;

  // Modifier: competition from larger trees and from the whole stand.
  const float m1 = SpeciesTable::Coef(sp.modifier, 3, g, 1);
  const float m2 = SpeciesTable::Coef(sp.modifier, 3, g, 2);
  const float m3 = SpeciesTable::Coef(sp.modifier, 3, g, 3);
  // An empty BAGTR(j) comes only with a record of no trees, which dies now: its term is 0.
  const float larger = BAGTR[j - 1] > 0.0f ? m1 / BAGTR[j - 1] : 0.0f;
  t.MOD = m3 * (1.0f - std::exp(-(m2 * DBH * DBH + larger) * k.standRoom));

  // Mortality: logistic in size and in the basal area of larger trees.
  if (r.TPA >= kDyingTPA) {
    const float p2 = SpeciesTable::Coef(sp.mortality, 5, g, 2);
    const float p3 = SpeciesTable::Coef(sp.mortality, 5, g, 3);
    const float p4 = SpeciesTable::Coef(sp.mortality, 5, g, 4);
    const float p5 = SpeciesTable::Coef(sp.mortality, 5, g, 5);
    const float X1 = -p4 * DBH - p5 * BAGTR[j - 1];
    t.sizeTerm = p2 * std::pow(DBH + 1.0f, p3) * BoundedExp(X1);
  }
  return t;
}

// One standing record through one interval: basal-area growth, diameter,
// mortality and its tallies.
void GrowTree(Program& p, const IntervalTerms& k, const StartTerms& start, int i,
              IntervalSums& sums) {
  p.trees.Load(i);
  TreeRecord& r = p.trees.cur;
  const SpeciesTable& sp = p.sp;
  const int g = r.GRP;
  TreeTrace t;

  if (r.DBH <= 0.0f) r.DBH = kSmallestDBH;
  t.DBHMORT = r.DBH;
  float s = kBAFactor * r.DBH * r.DBH;  // sq ft, one stem

  const float b4 = SpeciesTable::Coef(sp.potential, 6, g, 4);
  const float b5 = SpeciesTable::Coef(sp.potential, 6, g, 5);
  const float b6 = SpeciesTable::Coef(sp.potential, 6, g, 6);
  t.POT1 = start.POT1;
  t.POT2 = b4 + b5 * p.st.SITE.at(g - 1) + b6 * r.CR;
  t.POT = std::max(t.POT1 * t.POT2, 0.0f);
  t.MOD = start.MOD;

  t.G = t.POT * t.MOD;
  if (t.G <= 0.0f) t.G = kLeastGrowth;
  r.CAI = std::sqrt((s + t.G) / kBAFactor) - r.DBH;
  s += static_cast<float>(k.L) * t.G;
  r.DBH = std::sqrt(s / kBAFactor);

  if (r.TPA < kDyingTPA) {
    r.STAT = kDead;
    t.q = 1.0f;
    t.PMRATE = 1.0f;
  } else {
    const float X2 = SpeciesTable::Coef(sp.mortality, 5, g, 1) + start.sizeTerm;
    t.q = 1.0f / (1.0f + BoundedExp(X2));
    t.PMRATE = 1.0f - std::pow(1.0f - t.q, static_cast<float>(k.L));
  }

  const int c = p.st.DiameterClass(t.DBHMORT);
  const float d = r.TPA * t.PMRATE;
  p.st.mortTPA.at(g - 1).at(c - 1) += d;
  p.st.mortBA.at(g - 1).at(c - 1) += kBAFactor * t.DBHMORT * t.DBHMORT * d;
  r.TPA -= d;
  r.BA = r.DBH * r.DBH * r.TPA * kBAFactor;

  sums.BA += r.BA;
  sums.DBHxTPA += r.DBH * r.TPA;
  sums.TPA += r.TPA;
  if (p.opt.F != 0) TreeDebug(p, i, r, k.L, t);
  p.trees.Store(i);
}

// Newest BATOT into the recent-basal-area window, one slot per year.
void ShiftWindow(StandState& st, int L) {
  auto& w = st.recentBA;
  const int n = std::clamp(L, 0, kWindow);
  for (int j = kWindow; j >= n + 1; --j) w[j - 1] = w[j - 1 - n];
  for (int j = 1; j <= n; ++j) w[j - 1] = st.BATOT;
  float sum = 0.0f;
  int count = 0;
  for (float v : w)
    if (v > 0.0f) {
      sum += v;
      ++count;
    }
  st.RUNABA = count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

// Crowns follow the running average basal area, not one interval's.
void UpdateCrowns(Program& p) {
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    if (!Standing(p.trees.at(i))) continue;
    p.trees.Load(i);
    TreeRecord& r = p.trees.cur;
    r.CR = std::clamp(r.CRC + CrownModel(p.sp, r.GRP, p.st.RUNABA, r.DBH), kCrownMin, kCrownMax);
    if (p.opt.F != 0)
      p.Report(" CR=" + F(r.CR, 8, 5) + " FOR TREE#" + I(i, 2) + " FOR DBH=" + F(r.DBH, 8, 5) +
               ", RUNABA=" + F(p.st.RUNABA, 8, 4) + ", CRC=" + F(r.CRC, 8, 5));
    p.trees.Store(i);
  }
}

void RunInterval(Program& p, int L, Bagtr& BAGTR) {
  StandState& st = p.st;
  st.year += L;
  st.age += L;
  if (p.opt.F != 0) p.Report(" BATOT=" + F(st.BATOT, 8, 4) + "  DBAR=" + F(st.DBAR, 8, 4));
  IntervalSums sums;
  if (st.BATOT <= 0.0f) {
    p.con.Say(Line() << " PROJECTION NOT DONE IN YEAR" << I(st.year, 5)
                     << " BECAUSE BATOT <LT>= 0.0");
  } else {
    FormBagtr(p.trees, BAGTR);
    // Bm, the stand basal area the modifier sees, is held at 200.
    const float Bm = std::min(st.BATOT, kModifierCap);
    const IntervalTerms k{L, std::sqrt(1.0f - Bm / kModifierCap)};
    std::array<StartTerms, kMaxTrees> start;
    for (int i = 1; i <= p.trees.NUMTRS; ++i)
      if (Standing(p.trees.at(i))) start[i - 1] = FormStartTerms(p, BAGTR, k, p.trees.at(i));
    for (int i = 1; i <= p.trees.NUMTRS; ++i)
      if (Standing(p.trees.at(i))) GrowTree(p, k, start[i - 1], i, sums);
  }
  if (sums.TPA > 0.0f) st.DBAR = sums.DBHxTPA / sums.TPA;
  st.BATOT = sums.BA;
  st.totalTPA = sums.TPA;
  if (st.BATOT > 0.0f) {
    ShiftWindow(st, L);
    UpdateCrowns(p);
  } else {
    st.recentBA.fill(0.0f);
    st.RUNABA = 0.0f;
  }
}

void RecordHistoryPoint(Program& p) {
  StandHistory& h = p.st.history;
  if (h.Append(p.st.cycle, p.st.BATOT, p.st.totalTPA)) return;
  // Points arrive in cycle order, so only the first refused cycle follows
  // the last one recorded: the note is written once per stand.
  if (p.st.cycle == h.cycle[kHistory - 1] + 1)
    p.con.Say(" Stand history is full; later points are not recorded.");
}

}  // namespace

// Tested before the conversion to int, which a NaN or a huge value would
// make undefined.
int BagtrIndex(float dbh) {
  const float j = dbh + 1.0f;
  if (std::isnan(j) || j >= static_cast<float>(kBagtrSize)) return kBagtrSize;
  if (j < 1.0f) return 1;
  return static_cast<int>(j);
}

float BoundedExp(float x) { return std::exp(std::clamp(x, -88.0f, 88.0f)); }

void GrowCycle(Program& p) {
  // The menu and the option file keep A and B within their rules; held here
  // too, so that no interval runs backwards or past the recent-BA window.
  const int A = std::clamp(p.opt.A, 1, 10);
  const int B = std::clamp(p.opt.B, 0, kMaxCycleYears);
  const int r = B % A;
  const int n = B / A + (r != 0 ? 1 : 0);
  p.Report(Line() << " Trees will be projected in " << I(n, 3) << " intervals for a total of "
                  << I(B, 3) << " years.");
  for (int i = 1; i <= p.trees.NUMTRS; ++i) p.trees.at(i).CAI = 0.0f;

  Bagtr BAGTR{};
  for (int i = 1; i <= n; ++i) RunInterval(p, (i == n && r != 0) ? r : A, BAGTR);

  if (p.opt.F != 0)
    for (int j = 1; j <= kBagtrSize; ++j)
      p.Report("0BAGTR(" + I(j, 2) + ")=" + F(BAGTR[j - 1], 9, 5));
  p.con.Say("");
  p.con.Say(Line() << "0Projection for cycle " << I(p.st.cycle, 2) << " finished.");
  RecordHistoryPoint(p);
}

}  // namespace vando
