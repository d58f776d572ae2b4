/*
 * Turns a tree CSV and an optional stand CSV into the text of one tree list per stand, with a
 * message for everything refused. ReadCruise lets a Cruise read the trees, then the stands, then
 * finish. Both readers take the header through Reader::Open, judge fields with RowFields and
 * gather the results by stand id in one map. Finish then builds each stand not yet marked bad: it
 * expands the tally, combines and if necessary merges records, rounds them, writes the text and
 * reads it back. A bad row refuses its own stand, while a fault of a whole file leaves no stands
 * at all.
 */
#include "import/import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "import/csv_rows.h"
#include "stand/file_names.h"
#include "stand/species_file.h"
#include "stand/tree_file.h"
#include "stand/tree_text.h"
#include "stocking/stocking.h"

namespace vando {

// Accepts a number only when it takes up the whole string, so "12x" and "1,5" are refused, as are
// infinities and NaN. from_chars ignores the locale and does not take a leading '+', which is
// therefore removed first. `v` may have been changed even when the result is false.
bool ParseImportNumber(const std::string& s, double& v) {
  std::string_view t = s;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && end == t.data() + t.size() && std::isfinite(v);
}

namespace {

// What a tree-list record holds: trees per acre to a tenth, at most this.
constexpr double kTpaMax = 99999.9;
constexpr double kTpaLeast = 0.05;  // below this a record is written as 0.0 trees
constexpr int kNameLength = 28;     // file name with ".DAT" fits the 32 of the question
constexpr int kMessageValue = 40;   // characters of a value shown in a message

// ---- Fields ----------------------------------------------------------

std::string Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  std::size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// Reads through a double, so "3.0" and "1e2" count as whole numbers. The range is tested before
// the cast, which keeps the conversion defined for huge values.
bool Whole(const std::string& s, long long lo, long long hi, long long& v) {
  double d;
  if (!ParseImportNumber(s, d) || d != std::floor(d) || d < static_cast<double>(lo) ||
      d > static_cast<double>(hi))
    return false;
  v = static_cast<long long>(d);
  return true;
}

// Tenths as the file's one decimal holds them, halves away from zero.
long long Tenths(double v) { return static_cast<long long>(std::llround(v * 10.0)); }

// At most `bytes` bytes of a UTF-8 text, never a character cut in two.
std::string CutUtf8(const std::string& s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  // s[n] is the first byte to be dropped. While it is a continuation byte the cut would fall
  // inside a character, so it moves back: with a limit of 8 and a three-byte character at 6 to 8,
  // n goes from 8 to 6 and the whole character is left out.
  std::size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// ---- Species ---------------------------------------------------------

// A species name as matched: upper case letters and digits only, so that
// "N. Red Oak", "N RED OAK" and "nredoak" are one name.
std::string NameKey(std::string_view s) {
  std::string k;
  for (char c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) k += c;
  }
  return k;
}

constexpr std::size_t kLeastAbbreviation = 3;

// Finds a species from what a user may type: its code, its full name or the beginning of its name.
// Entries are copied from the table at construction, so Find does not read the table again.
struct SpeciesLookup {
  struct Entry {
    int keld;
    std::string name, key;
  };
  std::vector<Entry> entries;  // one per KELD code, first slot of it

  explicit SpeciesLookup(const SpeciesTable& sp) {
    for (int i = 1; i <= sp.NSPEC; ++i) {
      // When a code stands in several slots, only the slot FindSpecies returns is kept. Otherwise
      // one species would match twice and be reported as ambiguous.
      if (FindSpecies(sp, sp.keld[i - 1]) != i) continue;
      entries.push_back({sp.keld[i - 1], Trim(sp.name[i - 1]), NameKey(sp.name[i - 1])});
    }
  }

  // The KELD code, or 0 with the reason in `why`.
  int Find(const std::string& value, std::string& why) const {
    long long code;
    // A whole number in this range is taken as a code and is not tried as a name when the code is
    // unknown.
    if (Whole(value, -999, 9999, code)) {
      for (const Entry& e : entries)
        if (e.keld == code) return e.keld;
      why = "is not a KELD code of the species table";
      return 0;
    }
    const std::string key = NameKey(value);
    std::vector<const Entry*> exact, prefix;
    for (const Entry& e : entries) {
      // A value without letters or digits, such as "--", has an empty key and must not equal a
      // species whose name is blank.
      if (key.empty()) break;
      if (e.key == key) exact.push_back(&e);
      else if (key.size() >= kLeastAbbreviation && e.key.compare(0, key.size(), key) == 0)
        prefix.push_back(&e);
    }
    // Exact matches win over beginnings, so a full name that also starts a longer one still finds
    // its own species. Two exact matches remain ambiguous.
    const std::vector<const Entry*>& found = !exact.empty() ? exact : prefix;
    if (found.size() == 1) return found[0]->keld;
    if (found.empty()) {
      why = "is not a KELD code, species name or abbreviation (the first " +
            std::to_string(kLeastAbbreviation) +
            " or more letters of one name) of the species table";
      return 0;
    }
    why = "could be any of";
    // Names at most six candidates; with eight found the message ends in "and 2 more".
    for (std::size_t k = 0; k < found.size() && k < 6; ++k)
      why += (k ? ", " : " ") + std::to_string(found[k]->keld) + " " + found[k]->name;
    if (found.size() > 6) why += " and " + std::to_string(found.size() - 6) + " more";
    why += "; give more of the name or the KELD code";
    return 0;
  }
};

// ---- Columns ---------------------------------------------------------

// The columns a reader knows: name, kind, default and rule, one table per
// file. A number is accepted within lo..hi when `also` (if given) agrees.
enum class Kind { Text, Real, Whole };
// The rule follows the quoted value in a message, so it is worded to continue a sentence. Text
// columns are read without lo, hi and `also`; those serve the numbers.
struct Column {
  std::string name;  // as documented; a header matches it by ColumnKey
  Kind kind = Kind::Text;
  bool required = false;
  std::optional<double> dflt;  // taken when the field is empty
  double lo = 0, hi = 0;
  bool (*also)(double) = nullptr;
  bool tenths = false;  // judged as the file's one decimal holds it
  std::string rule;     // why a value is refused
};

// These values index the table below, so the two must keep the same order. For tpa the lower bound
// is 0 and `also` refuses 0 itself; a tiny figure such as 0.01 passes here and is judged in Build,
// after equal trees have been added together.
enum TreeColumn { kStandId, kSpecies, kDbh, kPlot, kCount, kTpa, kCrown, kStatus, kClass };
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

// Also positions in a table: si_g is found at kSi1 + g - 1, so a new fixed column must go before
// kSi1 here and before the loop that appends the si_ columns.
enum StandColumn {
  kStand, kProperty, kYear, kAge, kSiteGroup, kSiteIndex, kPlantation, kPlots, kBaf, kPlotAcres,
  kSi1  // si_1 .. si_31 follow
};
// No column here has a default of its own. An empty field stays empty, so that Build can tell it
// from a given 0 and turn to the import defaults.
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

struct Table {
  std::string file;
  std::vector<CsvRecord> rows;  // data rows, header taken off
  // Holds only columns the reader knows. Keys are in ColumnKey form, so site_index is stored as
  // siteindex; the overloads taking a string look their argument up as it is, while those taking a
  // Column convert the name first.
  std::map<std::string, std::size_t> column;  // key -> position
  std::vector<std::string> heading;           // as written in the header

  // The field of a column in a row, trimmed; empty when absent.
  std::string Get(const CsvRecord& r, const std::string& key) const {
    auto it = column.find(key);
    if (it == column.end() || it->second >= r.fields.size()) return "";
    return Trim(r.fields[it->second]);
  }
  std::string Heading(const std::string& key) const {
    auto it = column.find(key);
    return it == column.end() ? key : Trim(heading[it->second]);
  }
  std::string Get(const CsvRecord& r, const Column& c) const { return Get(r, ColumnKey(c.name)); }
  std::string Heading(const Column& c) const {
    auto it = column.find(ColumnKey(c.name));
    return it == column.end() ? c.name : Trim(heading[it->second]);
  }
};

struct Reader {
  const SpeciesTable& sp;
  ImportResult& res;

  void Say(const std::string& file, int line, const std::string& column, const std::string& value,
           const std::string& rule, const std::string& stand) {
    res.messages.push_back({file, line, column, value, rule, stand});
  }
  // Besides the message this sets the flag that makes Finish drop every stand, whichever of the
  // two files was at fault.
  void WholeFile(const std::string& file, int line, const std::string& rule) {
    Say(file, line, "", "", rule, "");
    res.wholeFileBad = true;
  }

  // Splits the file and takes its header; false when the whole file is wrong.
  bool Open(Table& t, const std::string& text, const std::vector<Column>& columns,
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
    // Unknown headers are passed over, even when repeated. Known ones are compared by key, so
    // "Site Index" and "site_index" in one header are the same column named twice, and the file is
    // refused because it would be unclear which to read.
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
    // The full header is kept, unknown columns included, because ExtraFields compares the length
    // of each row with it.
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
};

// ---- Stands ----------------------------------------------------------

struct TreeLine {
  int line = 0;
  int keld = 0;
  // Whole tenths of the diameter and the crown code, so that equal values compare equal when they
  // become part of a map key in Build.
  int dbh10 = 0, cr10 = 0;
  int stat = kLive, clas = 20;
  long long count = 1;
  bool hasTpa = false;
  double tpa = 0;
  std::string plot;
};

struct StandRow {
  int line = 0;
  std::string property;
  // Optional, so that a given 0 differs from an empty field, which a default may fill.
  std::optional<int> year, age, siteGroup, plantation, plots;
  std::optional<float> siteIndex, baf, plotAcres;
  std::array<std::optional<float>, kGroups> si{};
};

// What both files say about one id. `bad` refuses the stand at the end, but its later rows are
// still read so that their faults are reported in the same run.
struct Stand {
  std::string id;
  std::vector<TreeLine> lines;
  std::optional<StandRow> row;
  bool bad = false;
};

// One record of the list: trees per acre exact until written.
struct Record {
  int keld = 0, stat = 0, clas = 0;
  double dbh = 0;    // inches; a tenth exactly unless merged
  double cr = 0;     // 0 not measured
  double tpa = 0;
  // The weight of the crown ratio when records merge. Trees without a measured crown add nothing
  // to it, so 10 trees at 4.0 merged with 30 unmeasured ones stay at 4.0 and are not pulled down
  // towards 0.
  double crTrees = 0;  // trees per acre of the measured crowns behind `cr`
  int line = 0;        // first tree line behind it
};

// Records of one species, status and class within DBH classes `inches` wide
// and centred on multiples of the width: one record each, with the
// quadratic mean DBH so that basal area is kept.
std::vector<Record> MergeInClasses(const std::vector<Record>& in, int inches) {
  struct Sum {
    Record r;
    double baSum = 0, crSum = 0;
  };
  std::map<std::tuple<int, int, int, long long>, Sum> classes;
  for (const Record& r : in) {
    // Number of the class, whose centre is this number times the width. With one-inch classes 5.4
    // falls in class 5 and 5.5 in class 6; with two-inch classes 5.0 to 6.9 all fall in class 3,
    // centred on 6 inches.
    const long long cls = static_cast<long long>(std::floor((r.dbh + inches / 2.0) / inches));
    Sum& s = classes[{r.keld, r.stat, r.clas, cls}];
    // A sum just created by the map has no trees and no line. It takes species, status and class
    // from its first record, and the totals start again from 0 so that this record is not added
    // twice.
    if (s.r.tpa == 0 && s.r.line == 0) {
      s.r = r;
      s.r.tpa = 0;
      s.r.crTrees = 0;
    }
    s.r.line = std::min(s.r.line, r.line);
    s.r.tpa += r.tpa;
    s.baSum += r.tpa * r.dbh * r.dbh;
    if (r.cr > 0) {
      s.crSum += r.cr * r.crTrees;
      s.r.crTrees += r.crTrees;
    }
  }
  std::vector<Record> out;
  for (auto& [key, s] : classes) {
    Record r = s.r;
    // The quadratic mean: 10 trees at 5 inches and 10 at 7 give sqrt((250 + 490) / 20), about
    // 6.08, with the same basal area as before. The division is defined because accepted records
    // have more than 0 trees per acre.
    r.dbh = std::sqrt(s.baSum / r.tpa);
    r.cr = r.crTrees > 0 ? s.crSum / r.crTrees : 0;
    out.push_back(r);
  }
  return out;
}

// The order of the records in the written list, and so of their SEQ numbers.
bool RecordOrder(const Record& a, const Record& b) {
  return std::tie(a.keld, a.stat, a.clas, a.dbh, a.cr) <
         std::tie(b.keld, b.stat, b.clas, b.dbh, b.cr);
}

// A stand id as a file name every file system takes: letters and digits
// in upper case, '-' and '_' kept (a leading '-' would read as an option),
// every run of other characters one '_'.
std::string NaturalBase(const std::string& id) {
  // "Stand 4 / b" becomes STAND_4_B: the run of blank, slash and blank gives a single '_'.
  // Different ids can give the same base, which NameFiles resolves later.
  std::string base;
  bool mapped = false;  // the last character was mapped to '_'
  for (std::size_t i = 0; i < id.size(); ++i) {
    const auto c = static_cast<unsigned char>(id[i]);
    if (c < 0x80 && std::isalnum(c)) {
      base += static_cast<char>(std::toupper(c));
      mapped = false;
    } else if ((c == '-' && !base.empty()) || c == '_') {
      base += static_cast<char>(c);
      mapped = false;
    } else if (!mapped) {
      base += '_';
      mapped = true;
    }
  }
  return base;
}

// Device names of other systems and the program's own files.
bool Reserved(const std::string& base) {
  // Expects a base already in upper case, as NaturalBase returns it. COM and LPT are matched only
  // with exactly one digit, so COM1 is reserved and COM10 is not.
  static const std::set<std::string> kNames = {"CON", "PRN", "AUX", "NUL", "ROVOZED",
                                               "RUNOPT", "ECON"};
  if (kNames.count(base)) return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '0' && base[3] <= '9';
}


std::string Shown(double v, int decimals) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(decimals);
  s << v;
  return s.str();
}

// The fields of one row judged by their columns; a refused one is told
// and spoils the row.
struct RowFields {
  // References into the row being read, so the object lives no longer than one pass of the reading
  // loop. `ok` gathers the verdict over all fields, and reading goes on after the first refusal.
  const Table& t;
  const CsvRecord& r;
  const std::string& id;
  Reader& read;
  bool ok = true;

  void Bad(const Column& c, const std::string& value, const std::string& rule) {
    read.Say(t.file, r.line, t.Heading(c), value, rule, id);
    ok = false;
  }
  // The number of a column, its default when empty; nothing when refused
  // or empty without a default.
  std::optional<double> Number(const Column& c) {
    const std::string v = t.Get(r, c);
    if (v.empty()) return c.dflt;
    double x;
    if (!ParseImportNumber(v, x)) {
      Bad(c, v, c.kind == Kind::Real ? "is not a number" : c.rule);
      return std::nullopt;
    }
    // A column kept in tenths is judged after rounding: a DBH of 0.05 counts as 0.1 and is
    // accepted, 0.04 counts as 0.0 and is refused. The value returned is still unrounded, and the
    // caller applies Tenths itself.
    const double judged = c.tenths ? static_cast<double>(Tenths(x)) / 10 : x;
    const bool within = c.tenths ? Tenths(x) >= Tenths(c.lo) && Tenths(x) <= Tenths(c.hi)
                                 : x >= c.lo && x <= c.hi;
    if (!within || (c.kind == Kind::Whole && x != std::floor(x)) || (c.also && !c.also(judged))) {
      Bad(c, v, c.rule);
      return std::nullopt;
    }
    return x;
  }
};

// Gathers the rows of both files by stand and then builds the results. Finish must come after the
// readers and run once, since it appends to the result. The species table, the defaults and the
// result are held by reference and must outlive the object.
class Cruise {
 public:
  Cruise(const SpeciesTable& sp, const ImportDefaults& d, ImportResult& res,
         const std::string& treesName, const std::string& standsName)
      : sp_(sp), d_(d), res_(res), read_{sp, res}, species_(sp), treesName_(treesName),
        standsName_(standsName) {}

  void ReadTrees(const std::string& text) {
    Table t;
    t.file = treesName_;
    const std::vector<Column>& cols = TreeColumns();
    if (!read_.Open(t, text, cols, "tree")) return;
    for (const CsvRecord& r : t.rows) {
      const std::string id = t.Get(r, cols[kStandId]);
      if (!TakeId(t, r, id)) continue;
      // Fetched before the fields are judged, so that a stand whose only row is bad still exists
      // and is listed among the refused.
      Stand& s = StandOf(id);
      RowFields f{t, r, id, read_};
      f.ok = ExtraFields(t, r, id);
      TreeLine tl;
      tl.line = r.line;
      const std::string spv = t.Get(r, cols[kSpecies]);
      std::string why;
      if (spv.empty()) f.Bad(cols[kSpecies], spv, cols[kSpecies].rule);
      else if (!(tl.keld = species_.Find(spv, why))) f.Bad(cols[kSpecies], spv, why);
      // The 0 for a refused or missing number does not reach the list: Number has then cleared
      // `ok`, and the line is not kept. For an empty optional field the column's own default comes
      // back.
      tl.dbh10 = static_cast<int>(Tenths(f.Number(cols[kDbh]).value_or(0)));
      tl.cr10 = static_cast<int>(Tenths(f.Number(cols[kCrown]).value_or(0)));
      tl.stat = static_cast<int>(f.Number(cols[kStatus]).value_or(kLive));
      tl.clas = static_cast<int>(f.Number(cols[kClass]).value_or(20));
      tl.count = static_cast<long long>(f.Number(cols[kCount]).value_or(1));
      // An explicit count of 1 may stand beside tpa, but any other count is refused because the
      // figure would be open to two readings. A count that was itself refused is taken as 1 here
      // and so brings no second message.
      if (std::optional<double> tpa = f.Number(cols[kTpa])) {
        const std::string count = t.Get(r, cols[kCount]);
        if (!count.empty() && tl.count != 1)
          f.Bad(cols[kCount], count,
                "is given with tpa; a line that gives its trees per acre counts one tree");
        tl.hasTpa = true;
        tl.tpa = *tpa;
      }
      tl.plot = t.Get(r, cols[kPlot]);
      if (f.ok) s.lines.push_back(tl);
      else s.bad = true;
    }
  }

  void ReadStands(const std::string& text) {
    Table t;
    t.file = standsName_;
    const std::vector<Column>& cols = StandColumns();
    if (!read_.Open(t, text, cols, "stand")) return;
    for (const CsvRecord& r : t.rows) {
      const std::string id = t.Get(r, cols[kStand]);
      if (!TakeId(t, r, id)) continue;
      Stand& s = StandOf(id);
      RowFields f{t, r, id, read_};
      f.ok = ExtraFields(t, r, id);
      // A second row for the same id refuses the stand instead of replacing the first, because
      // neither can be preferred.
      if (s.row) {
        f.Bad(cols[kStand], id,
              "appears twice in " + t.file + " (first on line " + std::to_string(s.row->line) + ")");
        s.bad = true;
        continue;
      }
      StandRow sr;
      sr.line = r.line;
      sr.property = t.Get(r, cols[kProperty]);
      if (HasControlCharacter(sr.property)) f.Bad(cols[kProperty], sr.property, "holds a control character");
      auto whole = [&](StandColumn c, std::optional<int>& into) {
        // Leaves the optional empty when the field is empty or refused.
        if (std::optional<double> v = f.Number(cols[c])) into = static_cast<int>(*v);
      };
      auto real = [&](int c, std::optional<float>& into) {
        if (std::optional<double> v = f.Number(cols[c])) into = static_cast<float>(*v);
      };
      whole(kYear, sr.year);
      whole(kAge, sr.age);
      whole(kSiteGroup, sr.siteGroup);
      whole(kPlantation, sr.plantation);
      whole(kPlots, sr.plots);
      real(kSiteIndex, sr.siteIndex);
      for (int g = 1; g <= kGroups; ++g) real(kSi1 + g - 1, sr.si[g - 1]);
      real(kBaf, sr.baf);
      real(kPlotAcres, sr.plotAcres);
      if (sr.baf && sr.plotAcres)
        f.Bad(cols[kPlotAcres], t.Get(r, cols[kPlotAcres]),
              "is given with baf; a stand is cruised with prism or with fixed plots");
      if (!f.ok) s.bad = true;
      s.row = sr;  // kept when bad too, so that a second row is still told apart
    }
  }

  // Builds the stands in order of their ids and lists the ones that fail. After a fault of a whole
  // file nothing is built, as stands made from the other file alone would mislead. Names are given
  // last, so a refused stand does not take one.
  void Finish() {
    if (res_.wholeFileBad) {
      res_.stands.clear();
      return;
    }
    // One program serves all stands in turn, so Build has to set or reset everything it relies on.
    auto q = std::make_unique<ProgramBox>(sp_);
    for (auto& [id, s] : stands_) {
      if (!s.bad) s.bad = !Build(s, q->p);
      if (s.bad) res_.refused.push_back(id);
    }
    NameFiles();
  }

 private:
  // A program to hold a stand while it is written and read back.
  struct ProgramBox {
    explicit ProgramBox(const SpeciesTable& sp)
        : con(keys, screen, false), p(con) {
      p.sp = sp;
    }
    // The streams come before the console so that they exist when it is constructed. No keys are
    // supplied, as nothing is asked.
    std::istringstream keys;
    std::ostringstream screen;
    Console con;
    Program p;
  };

  // A row without an id belongs to no stand: it gives a message and is skipped, and the other
  // stands go on. An id with a control character does name a stand, which is created and marked
  // bad.
  bool TakeId(const Table& t, const CsvRecord& r, const std::string& id) {
    if (id.empty()) {
      read_.Say(t.file, r.line, t.Heading("stand"), "", "is empty; every row needs a stand id", "");
      return false;
    }
    if (HasControlCharacter(id)) {
      read_.Say(t.file, r.line, t.Heading("stand"), id, "holds a control character", id);
      StandOf(id).bad = true;
      return false;
    }
    return true;
  }

  // Fields past the header's columns are a line a column off.
  bool ExtraFields(const Table& t, const CsvRecord& r, const std::string& id) {
    // Empty fields from trailing commas are accepted. Under the header stand,species,dbh a row
    // ending in 7,5 for seven and a half has a fourth field "5" and is refused, not read as 7
    // inches.
    for (std::size_t k = t.heading.size(); k < r.fields.size(); ++k)
      if (!Trim(r.fields[k]).empty()) {
        read_.Say(t.file, r.line, "", Trim(r.fields[k]),
                  "stands past the " + std::to_string(t.heading.size()) +
                      " columns of the header",
                  id);
        return false;
      }
    return true;
  }

  // Creates the stand when the id is first met. References into a std::map stay valid when other
  // stands are added.
  Stand& StandOf(const std::string& id) {
    Stand& s = stands_[id];
    s.id = id;
    return s;
  }

  // Places a message where the user can act on it: at the given file and line, else at the stand's
  // own row, else at its first tree line, where the column shown is `stand` because the missing
  // figure has no column there.
  void Refuse(const Stand& s, const std::string& column, const std::string& value,
              const std::string& rule, int line = 0, const std::string& file = "") {
    if (!file.empty()) read_.Say(file, line, column, value, rule, s.id);
    else if (s.row) read_.Say(standsName_, s.row->line, column, value, rule, s.id);
    else read_.Say(treesName_, s.lines.empty() ? 0 : s.lines.front().line, "stand", s.id, rule, s.id);
  }

  // The figure of the stand's row, else the default; a message naming it
  // when neither gives it.
  template <typename T>
  bool Needed(const Stand& s, const std::optional<T>& own, const std::optional<T>& dflt,
              const char* column, const char* flag, T& v) {
    if (own) v = *own;
    else if (dflt) v = *dflt;
    else {
      Refuse(s, s.row ? column : "stand", s.row ? "" : s.id,
             s.row ? std::string("is empty and no default is given (") + flag + ")"
                   : "has no row in " + standsName_ + " giving " + column +
                         ", and no default is given (" + flag + ")");
      return false;
    }
    return true;
  }

  // Carries one stand from its rows to the finished text, with `p` as working space. False means
  // that at least one message was given and nothing was added to the result.
  bool Build(Stand& s, Program& p) {
    if (s.lines.empty()) {
      Refuse(s, "stand", s.id, "has no trees in " + treesName_);
      return false;
    }
    const StandRow none;
    const StandRow& row = s.row ? *s.row : none;
    int year = 0, age = 0, group = 0;
    float site = 0;
    bool ok = Needed(s, row.year, d_.year, "year", "--year", year);
    // The call stands to the left of && so that it runs even after an earlier failure, and every
    // missing figure is reported at once.
    ok = Needed(s, row.age, d_.age, "age", "--age", age) && ok;
    ok = Needed(s, row.siteGroup, d_.siteGroup, "site_group", "--site-group", group) && ok;
    // The site-index group's own figure: site_index, or its si_ column.
    std::optional<float> ownSite = row.siteIndex;
    // `group` is still 0 when no site group was found, and the test keeps the index from going
    // below the array. A 0 in the si_ column means no figure and does not count as one.
    if (group > 0 && !ownSite && row.si[group - 1] && *row.si[group - 1] > 0)
      ownSite = row.si[group - 1];
    if (group > 0 && row.siteIndex && row.si[group - 1] && *row.si[group - 1] > 0 &&
        *row.si[group - 1] != *row.siteIndex) {
      Refuse(s, "si_" + std::to_string(group), Shown(*row.si[group - 1], 1),
             "differs from site_index " + Shown(*row.siteIndex, 1) + " of the site-index group");
      ok = false;
    }
    ok = Needed(s, ownSite, d_.siteIndex, "site_index", "--site-index", site) && ok;
    // A default has not passed through the column rules, so the range is tested again here.
    if (ok && (site < 10 || site > 250)) {
      Refuse(s, "site_index", Shown(site, 1), "is not a site index of 10 to 250 feet");
      ok = false;
    }
    // The cruise design: the stand's own factor, else the default one.
    std::optional<float> baf = row.baf, acres = row.plotAcres;
    // The defaults apply only when the row gives neither figure. Taking them one by one could put
    // a default prism factor beside the stand's own plot area.
    if (!baf && !acres) {
      baf = d_.baf;
      acres = d_.plotAcres;
    }
    std::set<std::string> plotsSeen;
    for (const TreeLine& tl : s.lines)
      if (!tl.plot.empty()) plotsSeen.insert(tl.plot);
    // Without a given number the distinct plot names are counted, with 1 as the least. Plots on
    // which no tree was found can only be told through the plots column: trees on 8 of 10 plots
    // must still be divided by 10.
    long long plots = row.plots ? *row.plots : std::max<long long>(1, plotsSeen.size());
    if (row.plots && plotsSeen.size() > static_cast<std::size_t>(*row.plots)) {
      Refuse(s, "plots", std::to_string(*row.plots),
             "is less than the " + std::to_string(plotsSeen.size()) +
                 " plots the stand's trees name");
      ok = false;
    }
    // Only the first tree line without an expansion is reported, since the same cause would repeat
    // for the rest.
    for (const TreeLine& tl : s.lines)
      if (!tl.hasTpa && !baf && !acres) {
        Refuse(s, "tpa", "",
               "is empty, and stand " + s.id +
                   " has neither baf nor plot_acres to expand its tally (" + standsName_ +
                   ", --baf or --plot-acres)",
               tl.line, treesName_);
        ok = false;
        break;
      }
    if (!ok) return false;

    // Expansion, then one record per species, DBH, crown, status and class.
    std::map<std::tuple<int, int, int, int, int>, Record> combined;
    for (const TreeLine& tl : s.lines) {
      const double dbh = tl.dbh10 / 10.0;
      double tpa;
      // Given trees per acre are used unchanged and not divided by the plots. With a prism a tree
      // stands for the factor divided by its own basal area, with fixed plots for 1 / (area x
      // plots): one tree on five plots of 0.1 acre gives 2 trees per acre.
      if (tl.hasTpa) tpa = tl.tpa;
      else if (baf) tpa = tl.count * static_cast<double>(*baf) / (kBAFactor * dbh * dbh) / plots;
      else tpa = tl.count / (static_cast<double>(*acres) * plots);
      Record& r = combined[{tl.keld, tl.dbh10, tl.cr10, tl.stat, tl.clas}];
      if (r.line == 0) {
        r = Record{tl.keld, tl.stat, tl.clas, dbh, tl.cr10 / 10.0, 0, 0, tl.line};
      }
      r.tpa += tpa;
      if (tl.cr10 > 0) r.crTrees += tpa;
    }
    std::vector<Record> recs;
    for (auto& [key, r] : combined) recs.push_back(r);
    const int before = static_cast<int>(recs.size());
    int inches = 0;
    // Merging starts only when the list is too long, and two-inch classes are tried only if
    // one-inch classes are not enough. Each width starts again from the unmerged records, so the
    // second merge does not build on means of the first.
    for (int w : {1, 2}) {
      if (static_cast<int>(recs.size()) <= kMaxTrees) break;
      std::vector<Record> all;
      for (auto& [key, r] : combined) all.push_back(r);
      recs = MergeInClasses(all, w);
      inches = w;
    }
    if (static_cast<int>(recs.size()) > kMaxTrees) {
      Refuse(s, "stand", s.id,
             "has " + std::to_string(before) + " records, and still " +
                 std::to_string(recs.size()) + " when merged in two-inch DBH classes; a tree list holds " +
                 std::to_string(kMaxTrees),
             s.lines.front().line, treesName_);
      return false;
    }
    std::sort(recs.begin(), recs.end(), RecordOrder);

    // Judged on the combined records, not on single lines: two equal trees at 0.03 make 0.06 and
    // are accepted, though each alone would be too small.
    for (const Record& r : recs)
      if (r.tpa < kTpaLeast || r.tpa > kTpaMax) {
        Refuse(s, "", "",
               "the tree expands to " + Shown(r.tpa, 3) + " trees per acre in a record of " +
                   std::to_string(r.keld) + " at " + Shown(r.dbh, 1) + " inches, " +
                   (r.tpa < kTpaLeast ? "less than the 0.1" : "more than the 99999.9") +
                   " a tree-list record holds",
               r.line, treesName_);
        return false;
      }

    // Written to a tenth with running totals kept, the standing trees apart
    // from the others: each record's trees per acre are rounded so that the
    // sum so far stays the exact sum, and a merged DBH is rounded the way
    // that keeps the basal area so far. Largest trees first, so that the
    // last and finest steps even out what is left.
    std::vector<std::size_t> order(recs.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Equal diameters keep their list order, so the rounding comes out the same on every run.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return recs[a].dbh != recs[b].dbh ? recs[a].dbh > recs[b].dbh : a < b;
    });
    struct Running {
      double tpa = 0, ba = 0, writtenBa = 0;
      long long written10 = 0;
    } running[2];
    TreeList& t = p.trees;
    t.NUMTRS = static_cast<int>(recs.size());
    for (std::size_t k : order) {
      const Record& r = recs[k];
      Running& u = running[Standing(r.stat) ? 1 : 0];
      u.tpa += r.tpa;
      // Three records of 1.04 are written as 1.0, 1.1 and 1.0: the running sums 1.04, 2.08 and
      // 3.12 round to 10, 21 and 31 tenths. A record gets at least one tenth, and the excess is
      // taken from records that follow, as far as they can give it.
      const long long tpa10 = std::max<long long>(1, Tenths(u.tpa) - u.written10);
      u.written10 += tpa10;
      const double tpaW = tpa10 / 10.0;
      u.ba += r.tpa * r.dbh * r.dbh;
      // The tenths just below and above the diameter. The small tolerance makes both equal when
      // the diameter is already a tenth, so only merged records have a choice: 6.08 may become 6.0
      // or 6.1, whichever brings the written basal area closer to the exact sum.
      const double lo = std::floor(r.dbh * 10 + 1e-6) / 10, hi = std::ceil(r.dbh * 10 - 1e-6) / 10;
      const double dbhW = std::fabs(u.writtenBa + tpaW * lo * lo - u.ba) <=
                                  std::fabs(u.writtenBa + tpaW * hi * hi - u.ba)
                              ? lo
                              : hi;
      u.writtenBa += tpaW * dbhW * dbhW;
      // Stored at k and not in rounding order, so the list keeps the order of RecordOrder. The row
      // is reset first because the previous stand may have left values in it.
      TreeRecord& rec = t.row[k];
      rec = TreeRecord{};
      rec.SEQ = static_cast<int>(k) + 1;
      rec.KELD = r.keld;
      rec.GRP = GroupOfKeld(sp_, r.keld);
      rec.DBH = static_cast<float>(std::max(dbhW, 0.1));
      rec.CR = static_cast<float>(Tenths(r.cr) / 10.0);
      rec.TPA = static_cast<float>(tpaW);
      rec.STAT = r.stat;
      rec.CLAS = r.clas;
    }

    StandHeader& h = p.hdr;
    h.property = CutUtf8(row.property, 16);
    h.stand = CutUtf8(s.id, 8);
    h.siteGroup = group;
    h.plantation = row.plantation.value_or(0);
    // The header gets the id as given; the .DAT name is chosen only in NameFiles, after all stands
    // are built.
    h.fileName = s.id;
    h.year = year;
    h.age = age;
    p.st.year = year;
    p.st.age = age;
    for (int g = 1; g <= kGroups; ++g) p.st.SITE[g - 1] = row.si[g - 1].value_or(0);
    // Must follow the loop, which would otherwise put the si_ figure or 0 over the site index
    // settled above.
    p.st.SITE[group - 1] = site;
    if (std::string why = UnwritableTreeList(p); !why.empty()) {
      Refuse(s, "", "", "the tree list cannot be written: " + why, s.lines.front().line, treesName_);
      return false;
    }
    // Read back as the program reads any tree list: the figures shown are
    // the file's own.
    const std::string text = TreeListText(p);
    if (!ReadTreeListText(p, text)) {
      Refuse(s, "", "", "the tree list written does not read back", s.lines.front().line, treesName_);
      return false;
    }
    ImportedStand out;
    out.id = s.id;
    out.text = text;
    // From here on the figures come from the program as it was read back, so they include the
    // rounding to tenths.
    out.records = p.trees.NUMTRS;
    out.merged = before - out.records;
    out.mergeInches = inches;
    out.tpa = p.st.totalTPA;
    out.ba = p.st.BATOT;
    out.qmd = QuadraticMeanDiameter(out.tpa, out.ba);
    // The tally before merging and rounding, standing trees only, to set beside the figures of the
    // written list.
    for (const auto& [key, r] : combined)
      if (Standing(r.stat)) {
        out.tallyTpa += static_cast<float>(r.tpa);
        out.tallyBa += static_cast<float>(r.tpa * r.dbh * r.dbh * kBAFactor);
      }
    res_.stands.push_back(std::move(out));
    return true;
  }

  // Stands in order of their ids take their names first come; a name
  // already taken gets _2, _3...
  void NameFiles() {
    // "A 1" and "A/1" both give A_1.DAT; the first keeps it and the second becomes A_1_2.DAT. A
    // later stand "A_1_2" finds that name taken too and becomes A_1_2_2.DAT.
    std::map<std::string, std::string> owner;  // file name -> stand id
    for (ImportedStand& s : res_.stands) {
      const std::string natural = StandFileName(s.id, 1);
      std::string name = natural;
      for (int n = 2; owner.count(name); ++n) name = StandFileName(s.id, n);
      // The name differs only when the natural one was taken, so its owner is in the map.
      if (name != natural) s.sameNameAs = owner[natural];
      owner[name] = s.id;
      s.fileName = name;
    }
  }

  const SpeciesTable& sp_;
  const ImportDefaults& d_;
  ImportResult& res_;
  Reader read_;
  SpeciesLookup species_;
  std::string treesName_, standsName_;
  // Sorted by id, which fixes the order of the results and so which stand keeps a contested name.
  std::map<std::string, Stand> stands_;
};

std::string Printable(const std::string& v) {
  std::string out;
  // Control characters are written as escapes, for example \x07, so that a value holding line ends
  // cannot break a message over several lines. The dots show that the value was longer than the
  // part quoted.
  for (unsigned char c : CutUtf8(v, kMessageValue)) {
    if (c < 0x20 || c == 0x7f) {
      const char* hex = "0123456789ABCDEF";
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t"
                                                                : std::string("\\x") + hex[c >> 4] + hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (v.size() > kMessageValue) out += "...";
  return out;
}

}  // namespace

std::string StandFileName(const std::string& id, int n) {
  const std::string suffix = n > 1 ? "_" + std::to_string(n) : "";
  // The suffix takes its room from the base, so the name keeps its limit: with _2 the base is cut
  // to 26 characters.
  std::string base = NaturalBase(id).substr(0, kNameLength - suffix.size());
  // A reserved name gets a trailing '_', so CON becomes CON_.DAT.
  if (Reserved(base)) base = base.substr(0, kNameLength - suffix.size() - 1) + "_";
  return base + suffix + ".DAT";
}

std::string ImportMessage::Text() const {
  std::string s = file;
  if (line > 0) s += ", line " + std::to_string(line);
  if (value.empty()) return s + ": " + (column.empty() ? "" : "column " + column + " ") + rule;
  if (!column.empty()) s += ", column " + column;
  return s + ": \"" + Printable(value) + "\" " + rule;
}

ImportResult ReadCruise(const SpeciesTable& sp, const std::string& treesCsv,
                        const std::string& standsCsv, const ImportDefaults& d,
                        const std::string& treesName, const std::string& standsName) {
  ImportResult res;
  Cruise c(sp, d, res, treesName, standsName);
  c.ReadTrees(treesCsv);
  // Empty text means no stand table and brings no message. Each figure a stand needs must then
  // come from the defaults.
  if (!standsCsv.empty()) c.ReadStands(standsCsv);
  c.Finish();
  std::sort(res.refused.begin(), res.refused.end());
  return res;
}

}  // namespace vando
