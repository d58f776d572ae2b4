/*
 * Describes the columns that tree and stand tables may have and applies those descriptions to
 * headings and cells. Reader::Open splits CSV text into records and passes them to Take, which
 * also serves rows that are already split; Take ties each heading to a Field and moves the rows
 * into the Table. RowFields::Number then reads one cell by its Column: default, words, range and
 * conversion. It depends on the column pointers Take has set, and these point into the caller's
 * column list, so that list must outlive the Table.
 */
#include "import/columns.h"

#include <algorithm>
#include <cmath>

#include "import/species_lookup.h"

namespace vando::importing {
namespace {

// The tree and stand lists share these names, so a heading is recognised alike in both files.
const std::vector<std::string> kStandNames = {"stand_id", "stand_no", "stand_name", "stand_number"};
const std::vector<std::string> kPlotsNames = {"points", "n_plots", "num_plots", "plot_count", "n_points",
                                              "num_points"};
// Number returns a word's code as it stands, past the range check and the conversion, so it must
// be the final value. Words are compared with NameKey of the cell and must be spelled in the form
// it gives.
const std::vector<Word> kStatusWords = {{"L", kLive}, {"LIVE", kLive}, {"ALIVE", kLive}, {"C", kCut},
                                        {"CUT", kCut}, {"D", kDead}, {"DEAD", kDead}};
const std::vector<Word> kClassWords = {{"A", 20}, {"ACCEPTABLE", 20}, {"U", 30},
                                       {"UNDESIRABLE", 30}, {"C", 40}, {"CULL", 40}};

// A crown ratio typed as a fraction or a percent is no code in tenths.
const char* CrownCodeNear(double v) {
  // Number asks this before it checks the range, because 0.45 lies within 0 to 9.9 and would
  // otherwise pass as a code. 0 is let through as not measured, and from 0.5 up the value is taken
  // for a code.
  if (v > 0 && v < 0.5)
    return "is a fraction, not a crown ratio code: give the code in tenths (4.5 for 0.45) or the "
           "percent in a column crown_pct";
  // The range would refuse 45 anyway; this gives the user the more useful message.
  if (v >= 10 && v <= 100)
    return "is not a crown ratio code 0 (not measured) to 9.9; a percent goes in a column crown_pct";
  return nullptr;
}
const char* CrownPctNear(double v) {
  // 0 stays allowed as not measured, and 1 is left to the column's own rule, which refuses it for
  // being below 5.
  return v > 0 && v < 1 ? "is a fraction, not a percent: crown_pct takes 45 for 0.45" : nullptr;
}
// A database's crown ratio: 1 to 9 the class of 10 % each (9 is 81 to 100 %),
// written as the class's middle; 10 to 99 a percent.
const char* DatabaseCrownNear(double v) {
  return v > 0 && v < 1 ? "is a fraction, not a crown class 1 to 9 or a percent 10 to 99" : nullptr;
}
// Gives the code in tenths: class 3 becomes 2.5 and 45 percent becomes 4.5. Class 9 is wider than
// the others, so its middle is 9.0 and not the 8.5 that v - 0.5 would give.
double DatabaseCrown(double v) {
  if (v == 0) return 0;
  if (v < 10) return v == 9 ? 9.0 : v - 0.5;
  return v / 10;
}

// The site fields must follow kSi1 without a gap in the order of the groups, since the field is
// found by adding g - 1. A typed 0 comes back as the number 0, while an empty cell gives no value
// because there is no default.
Column Site(int g) {
  return {.field = static_cast<Field>(kSi1 + g - 1),
          .name = "si_" + std::to_string(g),
          .kind = Kind::Real,
          .lo = 0,
          .hi = 250,
          .also = [](double v) { return v == 0 || v >= 10; },
          .rule = "is not a site index of 10 to 250 feet, or 0 or empty for none"};
}

// The key must already have gone through ColumnKey, as the names and aliases do here; the
// comparison is exact after that.
bool Matches(const Column& c, const std::string& key) {
  if (ColumnKey(c.name) == key) return true;
  return std::any_of(c.aliases.begin(), c.aliases.end(),
                     [&](const std::string& a) { return ColumnKey(a) == key; });
}

}  // namespace

// The list is built once and lives as long as the program, so a Table can keep pointers into it.
// Limits apply to the value as typed and the conversion comes after: a crown_pct of 45 is checked
// against 0 to 99 and then becomes the code 4.5. The extra test cuts holes in a range, so status 4
// and 5 are refused within 1 to 9, and class takes just the tens 20, 30 and 40.
const std::vector<Column>& TreeColumns() {
  static const std::vector<Column> c = {
      {.field = kStandId, .name = "stand", .aliases = kStandNames, .required = true,
       .rule = "is empty; every row needs a stand id"},
      {.field = kSpecies, .name = "species", .aliases = {"spp", "sp", "spcd", "species_code", "spec"},
       .required = true, .rule = "is empty; every tree needs a species"},
      {.field = kDbh, .name = "dbh", .aliases = {"diameter", "dia", "dbh_in"}, .kind = Kind::Real,
       .required = true, .lo = 0.1, .hi = kMaxDBH, .tenths = true,
       .rule = "is not a DBH the tree-list file holds: 0.1 to 999.9 inches"},
      {.field = kPlot, .name = "plot",
       .aliases = {"point", "pt", "plot_id", "plot_no", "plot_number", "point_id", "point_no"}},
      {.field = kCount, .name = "count", .aliases = {"tally", "trees", "tree_count", "n"},
       .kind = Kind::Whole, .dflt = 1.0, .lo = 1, .hi = 99999,
       .rule = "is not a count of trees: a whole number 1 to 99999"},
      // A flat file repeats the stand's plots on each of its lines.
      {.field = kPlots, .name = "plots", .aliases = kPlotsNames, .kind = Kind::Whole, .lo = 1,
       .hi = 99999, .rule = "is not a number of plots: a whole number 1 to 99999"},
      {.field = kTpa, .name = "tpa", .aliases = {"trees_per_acre"}, .kind = Kind::Real, .lo = 0,
       .hi = kTpaMax, .also = [](double v) { return v > 0; },
       .rule = "is not trees per acre above 0 and at most 99999.9"},
      {.field = kCrownCode, .name = "crown_ratio", .aliases = {"cr", "cr_code", "crown_ratio_code"},
       .kind = Kind::Real, .dflt = 0.0, .lo = 0, .hi = 9.9, .tenths = true,
       .rule = "is not a crown ratio code 0 (not measured) to 9.9", .near = CrownCodeNear},
      {.field = kCrownPct, .name = "crown_pct",
       .aliases = {"crown_percent", "cr_pct", "crown_ratio_pct", "pct_crown"}, .kind = Kind::Real,
       .dflt = 0.0, .lo = 0, .hi = 99, .also = [](double v) { return v == 0 || v >= 5; },
       .rule = "is not a crown ratio in percent: 5 to 99 (0 or empty: not measured)",
       .near = CrownPctNear, .code = [](double v) { return v / 10; }},
      {.field = kStatus, .name = "status", .aliases = {"tree_status", "stat"}, .kind = Kind::Whole,
       .dflt = double(kLive), .lo = 1, .hi = 9, .also = [](double v) { return v != 4 && v != 5; },
       .rule = "is not a tree status: 1 or L live, 2 or C cut, 3 or D dead, or 6 to 9 marked",
       .words = kStatusWords},
      {.field = kClass, .name = "class", .aliases = {"tree_class", "clas", "cls"}, .kind = Kind::Whole,
       .dflt = 20.0, .lo = 20, .hi = 40, .also = [](double v) { return std::fmod(v, 10) == 0; },
       .rule = "is not a tree class: 20 or A acceptable, 30 or U undesirable, 40 or C cull",
       .words = kClassWords},
  };
  return c;
}

// These columns have no defaults, so an empty cell gives no value instead of an assumed one. A
// lower limit such as 0.01 for baf or 0.0001 for plot_acres is what keeps out 0, which the
// messages word as "above 0".
const std::vector<Column>& StandColumns() {
  static const std::vector<Column> c = [] {
    std::vector<Column> c = {
        {.field = kStandId, .name = "stand", .aliases = kStandNames, .required = true,
         .rule = "is empty; every row needs a stand id"},
        {.field = kProperty, .name = "property", .aliases = {"tract", "property_name"}},
        {.field = kYear, .name = "year", .aliases = {"inv_year", "inventory_year", "cruise_year"},
         .kind = Kind::Whole, .lo = 0, .hi = 99999, .rule = "is not a year: a whole number 0 to 99999"},
        {.field = kAge, .name = "age", .aliases = {"stand_age"}, .kind = Kind::Whole, .lo = 0,
         .hi = 9999, .rule = "is not a stand age: a whole number 0 to 9999"},
        {.field = kSiteGroup, .name = "site_group", .aliases = {"si_group"}, .kind = Kind::Whole,
         .lo = 1, .hi = kGroups, .rule = "is not a species group: a whole number 1 to 31"},
        {.field = kSiteIndex, .name = "site_index", .aliases = {"si", "site"}, .kind = Kind::Real,
         .lo = 10, .hi = 250, .rule = "is not a site index of 10 to 250 feet"},
        {.field = kPlantation, .name = "plantation", .aliases = {"planted"}, .kind = Kind::Whole,
         .lo = 0, .hi = 1, .rule = "is not 0 or 1"},
        {.field = kPlots, .name = "plots", .aliases = kPlotsNames, .kind = Kind::Whole, .lo = 1, .hi = 99999,
         .rule = "is not a number of plots: a whole number 1 to 99999"},
        {.field = kBaf, .name = "baf", .aliases = {"basal_area_factor", "prism_baf"},
         .kind = Kind::Real, .lo = 0.01, .hi = 1000,
         .rule = "is not a basal-area factor above 0 and at most 1000"},
        {.field = kPlotAcres, .name = "plot_acres", .aliases = {"plot_size_acres", "acres_per_plot"},
         .kind = Kind::Real, .lo = 0.0001, .hi = 1000,
         .rule = "is not a plot area above 0 and at most 1000 acres"},
        {.field = kBreakDbh, .name = "break_dbh", .aliases = {"brk_dbh", "break_diameter"},
         .kind = Kind::Real, .lo = 0.1, .hi = kMaxDBH,
         .rule = "is not a break DBH of 0.1 to 999.9 inches"},
    };
    // One site index column per species group, si_1 onward, which is why the list is built in a
    // function and not written out whole.
    for (int g = 1; g <= kGroups; ++g) c.push_back(Site(g));
    return c;
  }();
  return c;
}

// Defaults are given in the database's own codes, because Number converts them like typed values:
// an empty history is 1 and becomes live, an empty treevalue is 1 and becomes class 20. In crratio
// a value below 10 must be a whole class, so 4.5 is refused, while 45 is read as a percent.
const std::vector<Column>& DatabaseTreeColumns() {
  static const std::vector<Column> c = [] {
    const std::vector<Column>& csv = TreeColumns();
    // Returns a copy, so the changes below do not reach the CSV list. The field must be in that
    // list, since the search result is used unchecked.
    auto like = [&](Field f) { return *std::find_if(csv.begin(), csv.end(), [&](const Column& k) { return k.field == f; }); };
    Column stand = like(kStandId), species = like(kSpecies), dbh = like(kDbh);
    stand.name = "stand_id";
    // The CSV aliases are dropped so that a column such as stand_no is not taken for the stand's
    // id here.
    stand.aliases = {};
    species.aliases = {};
    dbh.name = "diameter";
    dbh.aliases = {"dbh"};
    return std::vector<Column>{
        stand, species, dbh,
        {.field = kPlot, .name = "plot_id"},
        {.field = kKnown, .name = "tree_id"},
        {.field = kCount, .name = "tree_count", .kind = Kind::Real, .dflt = 1.0, .lo = 0,
         .hi = 99999, .also = [](double v) { return v > 0; },
         .rule = "is not a tree count above 0 and at most 99999"},
        {.field = kStatus, .name = "history", .kind = Kind::Whole, .dflt = 1.0, .lo = 0, .hi = 9,
         .rule = "is not a tree history code 0 to 9 (0 to 5 live, 6 to 9 dead)",
         .code = [](double v) { return v <= 5 ? double(kLive) : double(kDead); }},
        {.field = kCrownCode, .name = "crratio", .kind = Kind::Real, .dflt = 0.0, .lo = 0, .hi = 99,
         .also = [](double v) { return v == 0 || v >= 10 || (v >= 1 && v == std::floor(v)); },
         .rule = "is not a crown ratio: 1 to 9 a class code, 10 to 99 a percent, 0 not measured",
         .near = DatabaseCrownNear, .code = DatabaseCrown},
        {.field = kClass, .name = "treevalue", .kind = Kind::Whole, .dflt = 1.0, .lo = 0, .hi = 3,
         .rule = "is not a tree value class: 1 or 2 acceptable, 3 cull, 0 or empty acceptable",
         .code = [](double v) { return v <= 2 ? 20.0 : 40.0; }},
    };
  }();
  return c;
}

// Where zeroIsEmpty is set, a 0 counts as no value although it lies below the lower limit. The
// basal-area factor does without it because its 0 has a meaning of its own, counts per acre. A
// negative factor is minus the inverse of the plot's acres, so -10 stands for a tenth-acre plot;
// the extra test refuses values too close to 0 on either side.
const std::vector<Column>& DatabaseStandColumns() {
  static const std::vector<Column> c = {
      {.field = kStandId, .name = "stand_id", .required = true,
       .rule = "is empty; every row needs a stand id"},
      {.field = kYear, .name = "inv_year", .kind = Kind::Whole, .lo = 0, .hi = 99999,
       .rule = "is not a year: a whole number 0 to 99999"},
      {.field = kAge, .name = "age", .kind = Kind::Whole, .lo = 0, .hi = 9999,
       .rule = "is not a stand age: a whole number 0 to 9999"},
      {.field = kSiteSpecies, .name = "site_species"},
      {.field = kSiteIndex, .name = "site_index", .kind = Kind::Real, .lo = 10, .hi = 250,
       .rule = "is not a site index of 10 to 250 feet (0 or empty: none)", .zeroIsEmpty = true},
      {.field = kSignedBaf, .name = "basal_area_factor", .kind = Kind::Real, .lo = -10000,
       .hi = 1000, .also = [](double v) { return v >= 0.01 || v <= -0.001 || v == 0; },
       .rule = "is not a basal-area factor (above 0), minus the inverse of a plot's acres (below "
               "0), or 0 for counts per acre"},
      {.field = kSmallInverse, .name = "inv_plot_size", .kind = Kind::Real, .lo = 0.001,
       .hi = 10000, .rule = "is not the inverse of a plot's acres, above 0 and at most 10000",
       .zeroIsEmpty = true},
      {.field = kBreakDbh, .name = "brk_dbh", .kind = Kind::Real, .lo = 0.1, .hi = kMaxDBH,
       .rule = "is not a break DBH of 0.1 to 999.9 inches (0 or empty: none)", .zeroIsEmpty = true},
      {.field = kPlots, .name = "num_plots", .kind = Kind::Whole, .lo = 1, .hi = 99999,
       .rule = "is not a number of plots: a whole number 1 to 99999", .zeroIsEmpty = true},
  };
  return c;
}

// False means the file cannot be used at all and the reason has been reported. A text that cannot
// be split is reported at the line where the splitting failed.
bool Reader::Open(Table& t, const std::string& text, const std::vector<Column>& columns,
                  const char* rowIs) {
  int bad = 0;
  CsvFault fault{};
  std::vector<CsvRecord> rows;
  if (!SplitCsv(text, rows, bad, &fault)) {
    WholeFile(t.file, bad, CsvFaultText(fault));
    return false;
  }
  if (rows.empty()) {
    WholeFile(t.file, 0, std::string("the file is empty; it needs a header line and a row per ") +
                             rowIs);
    return false;
  }
  // The header is moved out before its record is erased, so that rows holds data records alone.
  CsvRecord head = std::move(rows.front());
  rows.erase(rows.begin());
  return Take(t, head, std::move(rows), columns, rowIs);
}

// Expects each entry of t.at to be negative at the start, as that marks a field with no heading
// yet. On false the column pointers, the heading and part of t.at may already be set, but the rows
// have not been stored.
bool Reader::Take(Table& t, const CsvRecord& head, std::vector<CsvRecord> rows,
                  const std::vector<Column>& columns, const char*) {
  // Set for each column this kind of table knows, whether or not the heading is there, so Number
  // can tell an unknown field from a known one that is absent.
  for (const Column& c : columns) t.column[c.field] = &c;
  t.heading = head.fields;
  for (std::size_t k = 0; k < head.fields.size(); ++k) {
    const std::string key = ColumnKey(head.fields[k]);
    auto c = std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return Matches(c, key); });
    // An unknown heading is no error; it is listed as not read and its cells are left alone.
    if (c == columns.end()) {
      // A column without a heading is not read either, if it holds anything.
      const bool held = !key.empty() || std::any_of(rows.begin(), rows.end(), [&](const CsvRecord& r) {
        // A row may be shorter than the header, so the length is checked first.
        return k < r.fields.size() && !Trim(r.fields[k]).empty();
      });
      if (held) t.notRead.push_back(key.empty() ? "(column " + std::to_string(k + 1) + ", no heading)"
                                                : Trim(head.fields[k]));
      continue;
    }
    // Two headings for one field, such as dbh and diameter, would leave it open which one counts,
    // so the file is refused. The message tells a repeated name from a second alias.
    if (t.at[c->field] >= 0) {
      const std::string first = Trim(head.fields[t.at[c->field]]);
      Say(t.file, head.line, Trim(head.fields[k]), "",
          ColumnKey(first) == key ? "is named twice in the header"
                                  : "is a second " + c->name + " column, beside " + first,
          "");
      res.wholeFileBad = true;
      return false;
    }
    t.at[c->field] = static_cast<int>(k);
  }
  for (const Column& c : columns)
    if (c.required && !t.Has(c.field)) {
      // Lists the other accepted names, as in "the header has no column dbh (nor diameter, dia,
      // dbh_in)".
      std::string also;
      for (const std::string& a : c.aliases) also += (also.empty() ? " (nor " : ", ") + a;
      // this->rows is the Reader's member, hidden here by the parameter of the same name; when it
      // is set the wording speaks of a table, otherwise of a file and its header.
      WholeFile(t.file, head.line, std::string(this->rows ? "the table" : "the header") + " has no column " +
                                       c.name + also + (also.empty() ? "" : ")"));
      return false;
    }
  // Comes after the column check, so a file with both faults is reported for its missing column.
  if (rows.empty()) {
    WholeFile(t.file, head.line, std::string("the ") + (this->rows ? "table" : "file") +
                                     " has a header but no rows");
    return false;
  }
  t.rows = std::move(rows);
  return true;
}

// No value can mean an empty cell, an unknown field or a refused one; just the refusals are
// reported through Bad. The steps depend on their order: empty cells and words are settled before
// the text is read as a number, and the limits see the typed value before any conversion.
std::optional<double> RowFields::Number(Field f) {
  if (!t.column[f]) return std::nullopt;  // not a column of this kind of table
  const Column& c = *t.column[f];
  auto coded = [&](double v) { return c.code ? c.code(v) : v; };
  const std::string v = t.Get(r, f);
  if (v.empty() && c.required) {
    // Never a default in its place: an empty DBH is no 0.1-inch tree.
    Bad(f, "", "is empty; every tree needs a " + t.Heading(f));
    return std::nullopt;
  }
  if (v.empty()) return c.dflt ? std::optional<double>(coded(*c.dflt)) : std::nullopt;
  if (!c.words.empty()) {
    // A cell that matches no word goes on to be read as a number, so both L and 1 work for a live
    // tree.
    const std::string key = NameKey(v);
    for (const Word& w : c.words)
      if (key == w.word) return w.code;
  }
  double x;
  if (!ParseImportNumber(v, x)) {
    // For a whole-number column the rule already says what is wanted, so it serves for unreadable
    // text too.
    Bad(f, v, c.kind == Kind::Real ? "is not a number" : c.rule);
    return std::nullopt;
  }
  // Must come before the limits: a site index of 0 means none, yet it would fail the lower limit
  // of 10.
  if (c.zeroIsEmpty && x == 0) return c.dflt ? std::optional<double>(coded(*c.dflt)) : std::nullopt;
  if (const char* near = c.near ? c.near(x) : nullptr) {
    Bad(f, v, near);
    return std::nullopt;
  }
  // The extra test sees the value in tenths where the column is kept in tenths, and both limits
  // are compared in tenths too. This value serves for judging alone; what is returned comes from
  // x.
  const double judged = c.tenths ? static_cast<double>(Tenths(x)) / 10 : x;
  const bool within = c.tenths ? Tenths(x) >= Tenths(c.lo) && Tenths(x) <= Tenths(c.hi)
                               : x >= c.lo && x <= c.hi;
  // The three tests share one message, so a column's rule has to cover its range, its whole
  // numbers and its extra test together.
  if (!within || (c.kind == Kind::Whole && x != std::floor(x)) || (c.also && !c.also(judged))) {
    Bad(f, v, c.rule);
    return std::nullopt;
  }
  // A database crown ratio of 3 passes 0 to 99 as a whole class and leaves here as 2.5.
  return coded(x);
}

}  // namespace vando::importing
