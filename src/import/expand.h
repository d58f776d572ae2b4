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
  int stat = kLive, clas = 20;
  long long count = 1;
  bool hasTpa = false;
  double tpa = 0;
  std::string plot;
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

// Every line per acre (a prism's `baf`, or fixed plots of `acres`, over
// `plots` plots; a line that gives its trees per acre as it is), one record
// per species, DBH, crown, status and class.
Combined Expand(const std::vector<TreeLine>& lines, std::optional<float> baf,
                std::optional<float> acres, long long plots);

// The records of a stand, in the tree list's order, merged in 1-inch and
// then 2-inch DBH classes when more than the list holds; `inches` is the
// width used (0 when none was needed). More than kMaxTrees when even 2-inch
// classes do not bring them down.
std::vector<Record> FitRecords(const Combined& combined, int& inches);

// The records into `t` as the file holds them: trees per acre and DBH to
// a tenth, rounded so that the stand's trees and basal area are kept.
void WriteRecords(const std::vector<Record>& recs, const SpeciesTable& sp, TreeList& t);

}  // namespace vando::importing
