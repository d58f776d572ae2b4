// The columns of the import's CSV files, each named once with its type,
// default and rule, and the reading of a file's header and fields against them.
#pragma once

#include <map>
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

// The columns a reader knows: name, kind, default and rule, one table per
// file. A number is accepted within lo..hi when `also` (if given) agrees.
enum class Kind { Text, Real, Whole };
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

enum TreeColumn { kStandId, kSpecies, kDbh, kPlot, kCount, kTpa, kCrown, kStatus, kClass };
const std::vector<Column>& TreeColumns();

enum StandColumn {
  kStand, kProperty, kYear, kAge, kSiteGroup, kSiteIndex, kPlantation, kPlots, kBaf, kPlotAcres,
  kSi1  // si_1 .. si_31 follow
};
const std::vector<Column>& StandColumns();

struct Table {
  std::string file;
  std::vector<CsvRecord> rows;  // data rows, header taken off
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
  void WholeFile(const std::string& file, int line, const std::string& rule) {
    Say(file, line, "", "", rule, "");
    res.wholeFileBad = true;
  }

  // Splits the file and takes its header; false when the whole file is wrong.
  bool Open(Table& t, const std::string& text, const std::vector<Column>& columns,
            const char* rowIs);
};

// The fields of one row judged by their columns; a refused one is told
// and spoils the row.
struct RowFields {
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
  std::optional<double> Number(const Column& c);
};

}  // namespace vando::importing
