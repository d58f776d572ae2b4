// The columns of the import's tables (TREES.CSV, STANDS.CSV and the tree
// and stand tables of an inventory database), each named once with the
// other names foresters give it, its type, default and rule, and the
// reading of a table's header and fields against them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "import/csv_rows.h"
#include "import/import.h"
#include "import/import_fields.h"

namespace vando::importing {

// What a tree-list record holds: trees per acre to a tenth, at most this.
constexpr double kTpaMax = 99999.9;
constexpr double kTpaLeast = 0.05;  // below this a record is written as 0.0 trees

// What a column gives, whatever a table calls it.
enum Field {
  // trees
  kStandId, kSpecies, kDbh, kPlot, kCount, kTpa, kCrownCode, kCrownPct, kStatus, kClass,
  kKnown,  // a column of the layout the import has no use for (a tree's id)
  // stands
  kProperty, kYear, kAge, kSiteGroup, kSiteIndex, kSiteSpecies, kPlantation, kPlots, kBaf,
  kPlotAcres, kBreakDbh,
  kSignedBaf,     // a database's BAF: positive a prism, negative minus the inverse of a plot's acres
  kSmallInverse,  // a database's small-tree plot: the inverse of its acres
  kSi1,           // si_1 .. si_31 follow
  kFields = kSi1 + kGroups
};

enum class Kind { Text, Real, Whole };

// A letter or word that a field may hold for a code ("L" for live).
struct Word {
  const char* word;
  double code;
};

// A number is accepted within lo..hi when `also` (if given) agrees; `near`
// gives a rule of its own to a value that is likely a mistake of another
// kind (a fraction for a crown code); `code` turns an accepted value (or the
// default) into what the tree list holds.
struct Column {
  Field field = kKnown;
  std::string name{};                  // as documented; headers match it by ColumnKey
  std::vector<std::string> aliases{};  // other names foresters give it
  Kind kind = Kind::Text;
  bool required = false;
  std::optional<double> dflt{};  // taken when the field is empty
  double lo = 0, hi = 0;
  bool (*also)(double) = nullptr;
  bool tenths = false;  // judged as the file's one decimal holds it
  std::string rule{};     // why a value is refused
  std::vector<Word> words{};
  const char* (*near)(double) = nullptr;
  double (*code)(double) = nullptr;
  bool zeroIsEmpty = false;  // a database's 0 for "not given"
};

const std::vector<Column>& TreeColumns();
const std::vector<Column>& StandColumns();
const std::vector<Column>& DatabaseTreeColumns();
const std::vector<Column>& DatabaseStandColumns();

struct Table {
  std::string file;  // as messages name it ("TREES.CSV", "forest.db, FVS_TreeInit")
  std::vector<CsvRecord> rows;  // data rows, header taken off
  std::array<int, kFields> at{};  // position of each field's column, -1 when absent
  std::array<const Column*, kFields> column{};
  std::vector<std::string> heading;  // as written in the header
  std::vector<std::string> notRead;  // headings of columns no field takes

  Table() { at.fill(-1); }
  bool Has(Field f) const { return at[f] >= 0; }
  // The field of a column in a row, trimmed; empty when absent.
  std::string Get(const CsvRecord& r, Field f) const {
    if (at[f] < 0 || static_cast<std::size_t>(at[f]) >= r.fields.size()) return "";
    return Trim(r.fields[at[f]]);
  }
  // The column as the header names it, else as documented.
  std::string Heading(Field f) const {
    if (at[f] >= 0) return Trim(heading[at[f]]);
    return column[f] ? column[f]->name : "";
  }
};

struct Reader {
  ImportResult& res;
  bool rows = false;  // the tables are a database's: messages say "row"

  void Say(const std::string& file, int line, const std::string& column, const std::string& value,
           const std::string& rule, const std::string& stand) {
    ImportMessage m{file, line, column, value, rule, stand};
    m.row = rows;
    res.messages.push_back(std::move(m));
  }
  void WholeFile(const std::string& file, int line, const std::string& rule) {
    Say(file, line, "", "", rule, "");
    res.wholeFileBad = true;
  }

  // Splits the file and takes its header; false when the whole file is wrong.
  bool Open(Table& t, const std::string& text, const std::vector<Column>& columns,
            const char* rowIs);
  // Takes `head` as the header of `rows`; false when the whole table is wrong.
  bool Take(Table& t, const CsvRecord& head, std::vector<CsvRecord> rows,
            const std::vector<Column>& columns, const char* rowIs);
};

// The fields of one row judged by their columns; a refused one is told
// and spoils the row.
struct RowFields {
  const Table& t;
  const CsvRecord& r;
  const std::string& id;
  Reader& read;
  bool ok = true;

  void Bad(Field f, const std::string& value, const std::string& rule) {
    read.Say(t.file, r.line, t.Heading(f), value, rule, id);
    ok = false;
  }
  // The figure of a field as the tree list holds it, its default when
  // empty; nothing when refused, or empty without a default.
  std::optional<double> Number(Field f);
};

}  // namespace vando::importing
