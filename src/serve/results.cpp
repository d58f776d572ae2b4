/*
 * Reads a results database, opened read-only, and turns its rows into JSON, CSV or a stand's
 * course. Every statement goes through Query, which gives the cells with their kinds and leaves
 * trouble in error_ rather than throwing. TableRows builds on Tables, which lists the tables that
 * may be asked for, and Course builds on TableRows. An empty result can mean no rows or a failure,
 * so error_ tells the two apart.
 */
#include "serve/results.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "reports/csv.h"
#include "serve/json.h"
#include "stocking/stocking.h"
#include "text/format.h"

namespace vando {
namespace {

// Finalizes on every way out of Query; finalizing a null statement, as after a failed prepare,
// does nothing.
struct Statement {
  sqlite3_stmt* s = nullptr;
  ~Statement() { sqlite3_finalize(s); }
};

// Table names are pasted into SQL text between quotes, so only lower-case letters, digits and '_'
// pass, 1 to 64 of them and no digit first: "stand_2" passes, "2_stand" and "Stand" do not.
bool PlainName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
      return false;
  return !std::isdigit(static_cast<unsigned char>(s[0]));
}

// A column the table lacks (-1 from Column) and a NULL cell both give none, so callers choose the
// default in one place.
std::optional<float> Figure(const std::vector<Cell>& row, int i) {
  if (i < 0 || row[i].kind == Cell::Null) return std::nullopt;
  return static_cast<float>(row[i].kind == Cell::Integer ? static_cast<double>(row[i].i) : row[i].d);
}

int Column(const ResultRows& r, const std::string& name) {
  for (std::size_t i = 0; i < r.columns.size(); ++i)
    if (r.columns[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

ResultsReader::ResultsReader(const std::filesystem::path& file) {
  // The connection is opened without SQLite's own mutex, so one reader must not be used by two
  // threads at once. A failed open may still leave a handle, which the destructor closes.
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    error_ = std::string("cannot open the database: ") + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    return;
  }
  // Waits up to five seconds for a lock, such as that of a run still writing, before a query fails
  // as busy.
  sqlite3_busy_timeout(db_, 5000);
  if (!HasTable("runs") || !HasTable("stands") || !HasTable("summary"))
    error_ = "it is not a results database of vando run";
}

ResultsReader::~ResultsReader() { sqlite3_close(db_); }

// Binds go to the '?' marks in order, binds[0] to the first. An Integer cell is bound as a number
// and every other kind by its text.
ResultRows ResultsReader::Query(const std::string& sql, const std::vector<Cell>& binds) {
  ResultRows out;
  Statement q;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &q.s, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return out;
  }
  for (std::size_t i = 0; i < binds.size(); ++i) {
    const int at = static_cast<int>(i) + 1;
    // SQLITE_TRANSIENT makes SQLite copy the text, so the bound cells need not outlive the call.
    if (binds[i].kind == Cell::Integer) sqlite3_bind_int64(q.s, at, binds[i].i);
    else sqlite3_bind_text(q.s, at, binds[i].s.c_str(), -1, SQLITE_TRANSIENT);
  }
  const int n = sqlite3_column_count(q.s);
  for (int i = 0; i < n; ++i) out.columns.push_back(sqlite3_column_name(q.s, i));
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
    std::vector<Cell> row(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      Cell& c = row[static_cast<std::size_t>(i)];
      switch (sqlite3_column_type(q.s, i)) {
        case SQLITE_INTEGER: c.kind = Cell::Integer, c.i = sqlite3_column_int64(q.s, i); break;
        case SQLITE_FLOAT: c.kind = Cell::Real, c.d = sqlite3_column_double(q.s, i); break;
        // The cell stays as it was made, while a blob falls to the default case and is taken as
        // text.
        case SQLITE_NULL: break;
        default:
          c.kind = Cell::Text;
          if (const unsigned char* t = sqlite3_column_text(q.s, i)) c.s = reinterpret_cast<const char*>(t);
      }
    }
    out.rows.push_back(std::move(row));
  }
  // A damaged page ends the rows early: what read is not the whole answer.
  if (rc != SQLITE_DONE && error_.empty()) error_ = sqlite3_errmsg(db_);
  return out;
}

bool ResultsReader::HasTable(const std::string& name) {
  Cell n;
  n.kind = Cell::Text, n.s = name;
  return !Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {n}).rows.empty();
}

std::vector<std::string> ResultsReader::Tables() {
  std::vector<std::string> names;
  for (const auto& row : Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {}).rows) {
    const std::string& name = row[0].s;
    // "runs" is left out by name: it has a run_id too, but is the list of runs rather than a table
    // of their results.
    if (!PlainName(name) || name == "runs") continue;
    const ResultRows cols = Query("SELECT name FROM pragma_table_info('" + name + "')", {});
    // A run's tables: the stands' rows and the tract's (which have no stand).
    bool run = false;
    for (const auto& c : cols.rows) run = run || c[0].s == "run_id";
    if (run) names.push_back(name);
  }
  return names;
}

// A table name cannot be bound, so it must be one that Tables lists before it enters the SQL. Any
// other name gives an empty result without setting error_. An empty `stand` or no `year` leaves
// that condition out.
ResultRows ResultsReader::TableRows(const std::string& table, std::int64_t run, const std::string& stand,
                                    std::optional<int> year, std::size_t limit) {
  std::vector<std::string> tables = Tables();
  if (std::find(tables.begin(), tables.end(), table) == tables.end()) return {};
  std::string sql = "SELECT * FROM \"" + table + "\" WHERE run_id = ?";
  std::vector<Cell> binds(1);
  binds[0].kind = Cell::Integer, binds[0].i = run;
  if (!stand.empty()) {
    // A table of the tract holds no stand's rows.
    bool byStand = false;
    for (const auto& c : Query("SELECT name FROM pragma_table_info('" + table + "')", {}).rows)
      byStand = byStand || c[0].s == "stand_key";
    // Returns here because a condition on the missing stand_key column would make the query fail.
    if (!byStand) return {};
    sql += " AND stand_key = ?";
    Cell c;
    c.kind = Cell::Text, c.s = stand;
    binds.push_back(c);
  }
  if (year) {
    sql += " AND year = ?";
    Cell c;
    c.kind = Cell::Integer, c.i = *year;
    binds.push_back(c);
  }
  // The fixed order makes the limit keep the same leading rows each time.
  sql += " ORDER BY rowid LIMIT " + std::to_string(limit);
  return Query(sql, binds);
}

// Builds the course from the stand's summary rows: those marked CUT go to `cuts`, all others,
// AFTER included, to `rows`. Returns false, with `out` untouched, when there are no rows or a
// needed column is missing.
bool ResultsReader::Course(std::int64_t run, const std::string& stand, StandCourse& out) {
  const ResultRows r = TableRows("summary", run, stand, std::nullopt, 100000);
  const int status = Column(r, "status"), year = Column(r, "year"), cycle = Column(r, "cycle"),
            tpa = Column(r, "live_tpa"), ba = Column(r, "ba_sqft"), qmd = Column(r, "qmd_in"),
            sawCu = Column(r, "saw_cuft"), pulpCu = Column(r, "pulp_cuft"), bdft = Column(r, "saw_bdft"),
            guide = Column(r, "guide"), pct = Column(r, "stocking_pct"), bba = Column(r, "b_line_ba_sqft"),
            btpa = Column(r, "b_line_tpa"), sdi = Column(r, "sdi");
  // Only these four columns are required; a missing cycle, diameter or volume column falls back
  // below.
  if (r.rows.empty() || status < 0 || year < 0 || tpa < 0 || ba < 0) return false;
  StandCourse s;
  for (const auto& row : r.rows) {
    CourseRow c;
    c.year = static_cast<int>(row[year].i);
    c.cycle = cycle >= 0 ? static_cast<int>(row[cycle].i) : 0;
    c.TPA = Figure(row, tpa).value_or(0);
    c.BA = Figure(row, ba).value_or(0);
    // A diameter not stored is worked out from the trees and basal area just read.
    c.QMD = Figure(row, qmd).value_or(QuadraticMeanDiameter(c.TPA, c.BA));
    // Sawtimber and pulpwood are added, a missing one counting as 0: 800 and none give 800.
    c.merchCuft = Figure(row, sawCu).value_or(0) + Figure(row, pulpCu).value_or(0);
    c.sawBdft = Figure(row, bdft).value_or(0);
    c.afterCut = row[status].s == "AFTER";
    if (const auto p = Figure(row, pct)) {
      // Any guide name other than the pine guide's is taken as oak.
      c.stocking = {true, row[guide].s == Guide(kPineGuide).name ? kPineGuide : kOakGuide, *p,
                    Figure(row, bba).value_or(0), Figure(row, btpa).value_or(0), Figure(row, sdi).value_or(0)};
      // The last row with a stocking percentage sets the guide of the whole course.
      s.guide = c.stocking.guide;
    }
    (row[status].s == "CUT" ? s.cuts : s.rows).push_back(c);
  }
  Cell runId, key;
  runId.kind = Cell::Integer, runId.i = run;
  key.kind = Cell::Text, key.s = stand;
  const ResultRows who = Query("SELECT property, stand FROM stands WHERE run_id = ? AND stand_key = ?", {runId, key});
  if (!who.rows.empty()) s.property = who.rows[0][0].s, s.stand = who.rows[0][1].s;
  const ResultRows opts = Query("SELECT options FROM runs WHERE run_id = ?", {runId});
  // Volumes count as present unless the run's options text holds "H=0"; a run without a row in
  // `runs` has none.
  s.volumes = !opts.rows.empty() && opts.rows[0][0].s.find("H=0") == std::string::npos;
  // Stands when there is no volumes table, or no row of this stand names a rule.
  s.bdftRule = "INT. 1/4";
  if (HasTable("volumes")) {
    const ResultRows rule =
        Query("SELECT bdft_rule FROM volumes WHERE run_id = ? AND stand_key = ? AND bdft_rule IS NOT NULL LIMIT 1",
              {runId, key});
    if (!rule.rows.empty()) s.bdftRule = rule.rows[0][0].s;
  }
  out = s;
  return true;
}

// Writes two keys into the object the caller has open. Each row is an array in the order of
// "columns", so a column's name appears once and not in every row.
void RowsJson(Json& j, const ResultRows& r) {
  j.Key("columns").Open('[');
  for (const std::string& c : r.columns) j.Str(c);
  j.Close(']').Key("rows").Open('[');
  for (const auto& row : r.rows) {
    j.Open('[');
    for (const Cell& c : row) {
      switch (c.kind) {
        case Cell::Null: j.Null(); break;
        case Cell::Integer: j.Int(c.i); break;
        // Reals are narrowed to float here and in RowsCsv, so both forms show the same figure.
        case Cell::Real: j.Fig(static_cast<float>(c.d)); break;
        case Cell::Text: j.Str(c.s); break;
      }
    }
    j.Close(']');
  }
  j.Close(']');
}

// The header line comes first, even with no rows. A NULL cell becomes an empty field, so it looks
// the same as empty text, unlike in the JSON.
std::string RowsCsv(const ResultRows& r) {
  std::string out = CsvLine(r.columns);
  for (const auto& row : r.rows) {
    CsvRow fields;
    for (const Cell& c : row)
      fields.push_back(c.kind == Cell::Integer ? std::to_string(c.i)
                       : c.kind == Cell::Real  ? Shortest(static_cast<float>(c.d))
                                               : c.s);
    out += CsvLine(fields);
  }
  return out;
}

}  // namespace vando
