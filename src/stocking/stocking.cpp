/*
 * Rates how fully a stand is stocked against an oak or a pine guide. StandStocking sums the
 * standing trees, settles the guide and passes the figures to StockingOn, which finds the points
 * of the guide's two lines at the stand's mean diameter. A guide stored by ChooseStandGuide holds
 * for later calls, even if the species mix changes.
 */
#include "stocking/stocking.h"

#include <cmath>

#include "text/format.h"

namespace vando {
namespace {

// Guide relies on oak coming first. Within a row, equal positions in the five arrays belong to one
// diameter.
constexpr StockingGuide kGuides[] = {
    {"      OAK     ", "oak-guide", "OAK", 150, 1600, 30, 150,
     {3, 4, 5, 6, 7, 8, 9, 10, 12, 14},
     {74, 80, 88, 95, 102, 107, 112, 116, 123, 126},
     {1508, 917, 645, 484, 382, 307, 254, 213, 157, 118},
     {40, 46, 50, 55, 59, 62, 65, 68, 72, 73},
     {815, 527, 367, 280, 221, 178, 147, 125, 92, 68}},
    {"SHORTLEAF PINE", "pine-guide", "SHORTLEAF PINE", 150, 1500, 30, 150,
     {3, 4, 5, 6, 7, 8, 9, 10, 12, 14},
     {68, 83, 95, 103, 111, 116, 121, 125, 131, 136},
     {1358, 951, 697, 525, 415, 332, 274, 229, 167, 127},
     {52, 63, 71, 78, 83, 87, 91, 93, 98, 102},
     {1059, 722, 521, 397, 311, 249, 206, 171, 125, 95}},
};

}  // namespace

const StockingGuide& Guide(int type) { return kGuides[type == kPineGuide ? 1 : 0]; }

void SpeciesShares(const TreeList& trees, float BATOT, float& oak, float& pine) {
  oak = pine = 0;
  if (BATOT <= 0) return;
  for (int i = 1; i <= trees.NUMTRS; ++i) {
    const TreeRecord& r = trees.at(i);
    if (!Standing(r)) continue;
    if (r.GRP >= 20 && r.GRP <= 28) oak += r.BA;
    if (r.GRP == 2) pine += r.BA;
  }
  oak = oak / BATOT * 100;
  pine = pine / BATOT * 100;
}

int GuideOfShares(float oak, float pine) {
  // Compared in whole percents, with ties going to oak: pine 40.4 against oak 40.1 is 40 to 40, so
  // oak.
  return RoundHalfAway(pine) > RoundHalfAway(oak) ? kPineGuide : kOakGuide;
}

GuidePoint LineOnRay(const StockingGuide& g, bool aLine, float qmd) {
  const auto& BA = aLine ? g.aBA : g.bBA;
  const auto& TPA = aLine ? g.aTPA : g.bTPA;
  // The ray BA = s x TPA; the tabulated points' own slopes rise with the
  // diameter, so the segment is the one whose end slopes hold s.
  const float s = kBAFactor * qmd * qmd;
  // Stops at the last segment so that j + 1 stays in the table; diameters beyond either end extend
  // the end segment.
  int j = 0;
  while (j < kGuidePoints - 2 && s > BA[j + 1] / TPA[j + 1]) ++j;
  const float dT = TPA[j + 1] - TPA[j], dB = BA[j + 1] - BA[j];
  // Solves BA[j] + t dB = s (TPA[j] + t dT) for t. On the oak A line with s = 0.06, j is 0 and t =
  // (74 - 90.48) / (-35.46 - 6) = 0.40, giving about 1273 trees and a basal area of 76.4.
  const float t = (BA[j] - s * TPA[j]) / (s * dT - dB);
  return {TPA[j] + t * dT, BA[j] + t * dB};
}

float QuadraticMeanDiameter(float tpa, float ba) {
  return tpa > 0 && ba > 0 ? std::sqrt(ba / (tpa * kBAFactor)) : 0.0f;
}

float ReinekeSDI(const TreeList& trees) {
  float sdi = 0;
  for (int i = 1; i <= trees.NUMTRS; ++i) {
    const TreeRecord& r = trees.at(i);
    if (Standing(r)) sdi += r.TPA * std::pow(r.DBH / 10.0f, 1.605f);
  }
  return sdi;
}

StockingFigures StockingOn(int type, float tpa, float ba, float sdi, float share) {
  StockingFigures f;
  const float qmd = QuadraticMeanDiameter(tpa, ba);
  if (qmd <= 0) return f;
  const StockingGuide& g = Guide(type);
  const GuidePoint a = LineOnRay(g, true, qmd), b = LineOnRay(g, false, qmd);
  f.defined = true;
  f.guide = type == kPineGuide ? kPineGuide : kOakGuide;
  f.percent = 100 * ba / a.BA;
  f.bBA = b.BA;
  f.bTPA = b.TPA;
  f.SDI = sdi;
  f.share = share;
  f.extrapolated = qmd < g.D.front() || qmd > g.D.back();
  return f;
}

StandingSums StandingTotals(const TreeList& trees) {
  StandingSums s;
  for (int i = 1; i <= trees.NUMTRS; ++i) {
    const TreeRecord& r = trees.at(i);
    if (!Standing(r)) continue;
    s.tpa += r.TPA;
    s.ba += r.BA;
  }
  return s;
}

int StandGuide(const Program& p) {
  if (p.st.guide == kOakGuide || p.st.guide == kPineGuide) return p.st.guide;
  if (p.guideChoice == kOakGuide || p.guideChoice == kPineGuide) return p.guideChoice;
  float oak, pine;
  SpeciesShares(p.trees, StandingTotals(p.trees).ba, oak, pine);
  return GuideOfShares(oak, pine);
}

void ChooseStandGuide(Program& p) {
  // Cleared first, because StandGuide returns a stored guide before it looks at guideChoice or the
  // species shares.
  p.st.guide = 0;
  p.st.guide = StandGuide(p);
}

StockingFigures StandStocking(const Program& p) {
  const StandingSums s = StandingTotals(p.trees);
  const int guide = StandGuide(p);
  float oak, pine;
  SpeciesShares(p.trees, s.ba, oak, pine);
  return StockingOn(guide, s.tpa, s.ba, ReinekeSDI(p.trees), guide == kPineGuide ? pine : oak);
}

}  // namespace vando
