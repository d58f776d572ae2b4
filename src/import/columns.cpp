#include "import/columns.h"

#include <algorithm>
#include <cmath>

namespace vando::importing {

const std::vector<Column>& TreeColumns() {
  static const std::vector<Column> c = {
      {"stand", Kind::Text, true, {}, 0, 0, nullptr, false, "is empty; every row needs a stand id"},
      {"species", Kind::Text, true, {}, 0, 0, nullptr, false, "is empty; every tree needs a species"},
      {"dbh", Kind::Real, true, {}, 0.1, kMaxDBH, nullptr, true,
       "is not a DBH the tree-list file holds: 0.1 to 999.9 inches"},
      {"plot", Kind::Text, false, {}, 0, 0, nullptr, false, ""},
      {"count", Kind::Whole, false, 1.0, 1, 99999, nullptr, false,
       "is not a count of trees: a whole number 1 to 99999"},
      {"tpa", Kind::Real, false, {}, 0, kTpaMax, [](double v) { return v > 0; }, false,
       "is not trees per acre above 0 and at most 99999.9"},
      {"crown_ratio", Kind::Real, false, 0.0, 0, 9.9, nullptr, true,
       "is not a crown ratio code 0 (not measured) to 9.9"},
      {"status", Kind::Whole, false, double(kLive), 1, 9, [](double v) { return v != 4 && v != 5; },
       false, "is not a tree status: 1 live, 2 cut, 3 dead or 6 to 9 marked"},
      {"class", Kind::Whole, false, 20.0, 20, 40, [](double v) { return std::fmod(v, 10) == 0; },
       false, "is not a tree class: 20 acceptable, 30 undesirable or 40 cull"},
  };
  return c;
}

const std::vector<Column>& StandColumns() {
  static const std::vector<Column> c = [] {
    std::vector<Column> c = {
        {"stand", Kind::Text, true, {}, 0, 0, nullptr, false, "is empty; every row needs a stand id"},
        {"property", Kind::Text, false, {}, 0, 0, nullptr, false, ""},
        {"year", Kind::Whole, false, {}, 0, 99999, nullptr, false,
         "is not a year: a whole number 0 to 99999"},
        {"age", Kind::Whole, false, {}, 0, 9999, nullptr, false,
         "is not a stand age: a whole number 0 to 9999"},
        {"site_group", Kind::Whole, false, {}, 1, kGroups, nullptr, false,
         "is not a species group: a whole number 1 to 31"},
        {"site_index", Kind::Real, false, {}, 10, 250, nullptr, false,
         "is not a site index of 10 to 250 feet"},
        {"plantation", Kind::Whole, false, {}, 0, 1, nullptr, false, "is not 0 or 1"},
        {"plots", Kind::Whole, false, {}, 1, 99999, nullptr, false,
         "is not a number of plots: a whole number 1 to 99999"},
        {"baf", Kind::Real, false, {}, 0.01, 1000, nullptr, false,
         "is not a basal-area factor above 0 and at most 1000"},
        {"plot_acres", Kind::Real, false, {}, 0.0001, 1000, nullptr, false,
         "is not a plot area above 0 and at most 1000 acres"},
    };
    for (int g = 1; g <= kGroups; ++g)
      c.push_back({"si_" + std::to_string(g), Kind::Real, false, {}, 0, 250,
                   [](double v) { return v == 0 || v >= 10; }, false,
                   "is not a site index of 10 to 250 feet, or 0 or empty for none"});
    return c;
  }();
  return c;
}

// Splits the file and takes its header; false when the whole file is wrong.
bool Reader::Open(Table& t, const std::string& text, const std::vector<Column>& columns,
                  const char* rowIs) {
  int bad = 0;
  std::vector<CsvRecord> rows;
  if (!SplitCsv(text, rows, bad)) {
    WholeFile(t.file, bad, "a quoted field opened here is never closed");
    return false;
  }
  if (rows.empty()) {
    WholeFile(t.file, 0, std::string("the file is empty; it needs a header line and a row per ") +
                             rowIs);
    return false;
  }
  const CsvRecord& head = rows.front();
  for (std::size_t k = 0; k < head.fields.size(); ++k) {
    const std::string key = ColumnKey(head.fields[k]);
    if (std::none_of(columns.begin(), columns.end(),
                     [&](const Column& c) { return ColumnKey(c.name) == key; }))
      continue;
    if (t.column.count(key)) {
      Say(t.file, head.line, Trim(head.fields[k]), "", "is named twice in the header", "");
      res.wholeFileBad = true;
      return false;
    }
    t.column[key] = k;
  }
  t.heading = head.fields;
  for (const Column& c : columns)
    if (c.required && !t.column.count(ColumnKey(c.name))) {
      WholeFile(t.file, head.line, "the header has no column " + c.name);
      return false;
    }
  rows.erase(rows.begin());
  if (rows.empty()) {
    WholeFile(t.file, head.line, "the file has a header but no rows");
    return false;
  }
  t.rows = std::move(rows);
  return true;
}

// The number of a column, its default when empty; nothing when refused
// or empty without a default.
std::optional<double> RowFields::Number(const Column& c) {
  const std::string v = t.Get(r, c);
  if (v.empty() && c.required) {
    // Never a default in its place: an empty DBH is no 0.1-inch tree.
    Bad(c, "", "is empty; every tree needs a " + c.name);
    return std::nullopt;
  }
  if (v.empty()) return c.dflt;
  double x;
  if (!ParseImportNumber(v, x)) {
    Bad(c, v, c.kind == Kind::Real ? "is not a number" : c.rule);
    return std::nullopt;
  }
  const double judged = c.tenths ? static_cast<double>(Tenths(x)) / 10 : x;
  const bool within = c.tenths ? Tenths(x) >= Tenths(c.lo) && Tenths(x) <= Tenths(c.hi)
                               : x >= c.lo && x <= c.hi;
  if (!within || (c.kind == Kind::Whole && x != std::floor(x)) || (c.also && !c.also(judged))) {
    Bad(c, v, c.rule);
    return std::nullopt;
  }
  return x;
}

}  // namespace vando::importing
