// A stand's tally lines expanded to trees per acre, combined into records,
// merged in DBH classes when they are more than a tree list holds, and
// written to the tenths of the tree-list file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "stand/records.h"

namespace vando::importing {

// One tree line of the cruise, as read.
struct TreeLine {
  int line = 0;
  int keld = 0;
  int dbh10 = 0, cr10 = 0;
  bool crownCode = false;  // the crown was given as a code in tenths (crown_ratio)
  int stat = kLive, clas = 20;
  double count = 1;  // trees tallied; a database's count may be a fraction
  bool hasTpa = false;
  double tpa = 0;
  std::string plot;
};

// How a stand was cruised: what one tree tallied on one plot stands for.
// The larger trees by prism (`baf`) or on a fixed plot (`acres`); with
// `breakDbh`, the trees below it on a fixed plot of `smallAcres` (a nested
// design); or counts already per acre of their plot.
struct Design {
  std::optional<float> baf, acres, smallAcres;
  float breakDbh = 0;
  bool perAcre = false;

  bool Given() const { return baf || acres || perAcre; }
  // Trees per acre of one tree of `dbh` inches tallied on one plot.
  double PerTree(double dbh) const;
  // "BAF 10", "plots of 0.1 acre", "BAF 10 from 5.0 inches, plots of 0.02
  // acre below", "counts per acre"
  std::string Said() const;
};

// One record of the list: trees per acre exact until written.
struct Record {
  int keld = 0, stat = 0, clas = 0;
  double dbh = 0;    // inches; a tenth exactly unless merged
  double cr = 0;     // 0 not measured
  double tpa = 0;
  double crTrees = 0;  // trees per acre of the measured crowns behind `cr`
  int line = 0;        // first tree line behind it
};

// Records keyed by species, DBH and crown in tenths, status and class.
using Combined = std::map<std::tuple<int, int, int, int, int>, Record>;

// Every line per acre (by the design, over `plots` plots; a line that
// gives its trees per acre as it is), one record per species, DBH, crown,
// status and class.
Combined Expand(const std::vector<TreeLine>& lines, const Design& design, long long plots);

// The records of a stand, in the tree list's order, merged in 1-inch and
// then 2-inch DBH classes when more than the list holds; `inches` is the
// width used (0 when none was needed). More than kMaxTrees when even 2-inch
// classes do not bring them down.
std::vector<Record> FitRecords(const Combined& combined, int& inches);

// The records into `t` as the file holds them: trees per acre and DBH to
// a tenth, rounded so that the stand's trees and basal area are kept.
void WriteRecords(const std::vector<Record>& recs, const SpeciesTable& sp, TreeList& t);

}  // namespace vando::importing
