// Where a stand stands on its stocking guide: the upland oak and shortleaf
// pine guides' A-line and B-line, the crossing of a stand's quadratic mean
// diameter ray with them, percent stocking and Reineke's stand density
// index. One home for these figures: the spreadsheet rows, the charts and
// a plan's thinning to a stocking level all read them from here.
#pragma once

#include <array>
#include <string>

#include "stand/records.h"

namespace vando {

constexpr int kGuidePoints = 10;
constexpr int kOakGuide = 1, kPineGuide = 2;

// One forest type's guide: the axes of its chart and, per mean tree
// diameter, the A-line and B-line points.
struct StockingGuide {
  const char* title;  // 14 characters
  const char* stem;   // picture file names start with it
  const char* name;   // in spreadsheet rows and chart titles
  float MAXBA;        // sq ft per acre, top of the axis
  float MAXTPA;       // trees per acre, right end of the axis
  int baStep, tpaStep;
  std::array<float, kGuidePoints> D;    // inches
  std::array<float, kGuidePoints> aBA;  // A-line, sq ft per acre
  std::array<float, kGuidePoints> aTPA;
  std::array<float, kGuidePoints> bBA;  // B-line
  std::array<float, kGuidePoints> bTPA;
};

// 1 oak, 2 shortleaf pine.
const StockingGuide& Guide(int type);

// Percent of the standing basal area in oak (groups 20 to 28) and in
// shortleaf pine (group 2), of `BATOT`; both 0 without basal area.
void SpeciesShares(const TreeList& trees, float BATOT, float& oak, float& pine);
// The guide of the larger share as the guides' menu shows it (a whole
// percent), oak when they are equal.
int GuideOfShares(float oak, float pine);

// A point of a chart: trees per acre and basal area per acre.
struct GuidePoint {
  float TPA = 0;
  float BA = 0;  // sq ft per acre
};

// Where the ray of quadratic mean diameter `qmd` (inches, above 0) from the
// origin crosses the A-line (or the B-line): both lines run straight
// between the tabulated points, and beyond the 3-inch and 14-inch points
// they go on along their first and last segments.
GuidePoint LineOnRay(const StockingGuide& g, bool aLine, float qmd);

// Trees and basal area per acre of the standing records.
struct StandingSums {
  float tpa = 0;
  float ba = 0;  // sq ft
};
StandingSums StandingTotals(const TreeList& trees);

// Quadratic mean diameter, inches, of `tpa` trees with `ba` sq ft; 0 without trees.
float QuadraticMeanDiameter(float tpa, float ba);

// Reineke's stand density index of the standing records, summation form:
// the sum of TPA x (DBH / 10)^1.605.
float ReinekeSDI(const TreeList& trees);

// The figures of a stand of `tpa` trees and `ba` sq ft on guide `type`,
// `share` percent of whose basal area is in the guide's species.
StockingFigures StockingOn(int type, float tpa, float ba, float sdi, float share = 0);

// The guide a stand is read on: the one chosen when its projection
// started; before that, the plan's choice when it made one, else the
// larger species share of the standing records.
int StandGuide(const Program& p);
// Chooses the stand's guide once, as its projection starts, so that a
// mixed stand is read on one guide through every cycle.
void ChooseStandGuide(Program& p);
// The standing records' figures on the stand's guide.
StockingFigures StandStocking(const Program& p);

}  // namespace vando
