// The tract as a whole: the stands' summary and performance rows added up
// over their acres, for all stands and for each group of stands.
#include <sqlite3.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "plan/database.h"

namespace vando {
namespace {

// The summary figures added up, in the order of kFigureColumns.
constexpr const char* kFigureColumns[] = {"live_tpa",  "ba_sqft",    "saw_cuft",     "saw_bdft",
                                          "pulp_cuft", "pulp_cords", "residue_cuft", "residue_tons"};
// This length ties the figure columns read, the totals and the per-acre names together: index i
// means the same quantity in all three arrays, so a figure added to one must go at the same place
// in the others.
constexpr int kSums = 8;
constexpr const char* kTotals[kSums] = {"trees",      "ba_sqft",    "saw_cuft",     "saw_bdft",
                                        "pulp_cuft",  "pulp_cords", "residue_cuft", "residue_tons"};
// Per-acre names of the same eight sums. Index 0 is stems per acre here and "trees" in kTotals,
// since trees per acre times acres gives a count of trees.
constexpr const char* kPerAcre[kSums] = {"tpa",                 "ba_sqft_per_acre",     "saw_cuft_per_acre",
                                         "saw_bdft_per_acre",   "pulp_cuft_per_acre",   "pulp_cords_per_acre",
                                         "residue_cuft_per_acre", "residue_tons_per_acre"};
// Indexed by k in Summary, where the pointers to a year's figures are set up in this same order.
constexpr const char* kStatuses[] = {"BEFORE", "CUT", "AFTER"};

using Figures = std::array<double, kSums>;

// An accumulator for one scope, year and status. Totals are per-acre figures times acres, so
// dividing by `acres` gives the area-weighted mean: 10 acres at 100 and 30 acres at 60 make 2800
// over 40 acres, or 70 per acre.
struct Sum {
  int stands = 0, without = 0;  // stands added, stands left out for want of acres
  double acres = 0;
  Figures total{};
};

// One stand's figures of one year: before, cut and after the year's cut
// (a year without one cuts nothing and leaves the stand as it was).
struct StandYear {
  std::optional<Figures> before, cut, after;
};

struct Stand {
  // Empty when the table holds NULL; the stand is then counted as left out and adds nothing to the
  // sums.
  std::optional<double> acres;
  std::vector<std::string> scopes;  // "ALL" and its groups
  std::map<int, StandYear> years;
};

// Cuts the group names at spaces and puts "ALL" first: "N  S" gives ALL, N, S, and an empty text
// gives ALL alone. WriteTractTables relies on that first place when it skips it.
std::vector<std::string> Split(const std::string& groups) {
  std::vector<std::string> v{"ALL"};
  for (std::size_t b = groups.find_first_not_of(' '); b != std::string::npos; b = groups.find_first_not_of(' ', b)) {
    // The last name has no space after it, so npos is brought down to the text's length; the next
    // search from there finds nothing and ends the loop.
    const std::size_t e = std::min(groups.find(' ', b), groups.size());
    v.push_back(groups.substr(b, e - b));
    b = e;
  }
  return v;
}

// Owns one prepared statement and turns SQLite's error codes into DatabaseError. Parameters are
// bound through get() before the first Row().
class Query {
 public:
  Query(sqlite3* db, const std::string& sql) : db_(db) {
    // A throw here skips the destructor, but nothing leaks: SQLite leaves the statement null when
    // preparing fails.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) Fail();
  }
  ~Query() { sqlite3_finalize(s_); }
  // A copy would finalize the same statement twice.
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  bool Row() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    // The statement is reset once its rows run out, so a further Row() would start it over with
    // the same bindings.
    sqlite3_reset(s_);
    return false;
  }
  void Done() { Row(); }
  sqlite3_stmt* get() { return s_; }
  std::string Text(int i) {
    const unsigned char* t = sqlite3_column_text(s_, i);
    return t ? reinterpret_cast<const char*>(t) : "";
  }
  // Keeps NULL apart from 0, which sqlite3_column_double alone would return for both.
  std::optional<double> Real(int i) {
    if (sqlite3_column_type(s_, i) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(s_, i);
  }
  [[noreturn]] void Fail() { throw DatabaseError(std::string("the tract's tables: ") + sqlite3_errmsg(db_)); }

 private:
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

// Loads the run's stands whose outcome is 'ok', then hangs their summary rows on them by year.
// Rows of other stands are passed over.
std::map<std::string, Stand> ReadStands(sqlite3* db, std::int64_t runId) {
  std::map<std::string, Stand> stands;
  Query q(db, "SELECT stand_key, acres, groups FROM stands WHERE run_id = ? AND outcome = 'ok'");
  sqlite3_bind_int64(q.get(), 1, runId);
  while (q.Row()) stands[q.Text(0)] = {q.Real(1), Split(q.Text(2)), {}};
  std::string sql = "SELECT stand_key, year, status";
  for (const char* c : kFigureColumns) sql += std::string(", ") + c;
  // Row order matters: when a stand has two rows of one year and status, the later overwrites the
  // earlier.
  Query rows(db, sql + " FROM summary WHERE run_id = ? ORDER BY rowid");
  sqlite3_bind_int64(rows.get(), 1, runId);
  while (rows.Row()) {
    auto it = stands.find(rows.Text(0));
    if (it == stands.end()) continue;
    Figures f{};
    // The figures start at column 3, after key, year and status; a NULL figure counts as 0.
    for (int k = 0; k < kSums; ++k) f[k] = rows.Real(k + 3).value_or(0);
    StandYear& y = it->second.years[sqlite3_column_int(rows.get(), 1)];
    const std::string status = rows.Text(2);
    (status == "CUT" ? y.cut : status == "AFTER" ? y.after : y.before) = f;
  }
  return stands;
}

void Insert(sqlite3* db, const std::string& table, std::size_t values,
            const std::function<void(sqlite3_stmt*)>& bind) {
  // One mark is there from the start and the loop adds values - 1 more, so 3 values give "?, ?,
  // ?".
  std::string marks = "?";
  for (std::size_t i = 1; i < values; ++i) marks += ", ?";
  Query ins(db, "INSERT INTO " + table + " VALUES (" + marks + ")");
  bind(ins.get());
  ins.Done();
}

void BindReal(sqlite3_stmt* s, int at, double v, bool defined = true) {
  if (defined) sqlite3_bind_double(s, at, v);
  else sqlite3_bind_null(s, at);
}

void Summary(sqlite3* db, std::int64_t runId, const std::map<std::string, Stand>& stands,
             const std::vector<std::string>& scopes) {
  // scope -> year -> BEFORE, CUT, AFTER
  std::map<std::string, std::map<int, std::array<Sum, 3>>> sums;
  // Adds each stand's year into the sums of all its scopes. A stand with no row in a year adds
  // neither figures nor acres to it, so a year's per-acre values cover just the stands that report
  // that year.
  for (const auto& [key, s] : stands)
    for (const auto& [year, y] : s.years) {
      if (!y.before) continue;
      const Figures cut = y.cut.value_or(Figures{});
      // Without an AFTER row the stand stays at its BEFORE figures, which keeps it in the AFTER
      // sums with the same acres.
      const Figures& after = y.after ? *y.after : *y.before;
      const Figures* each[3] = {&*y.before, &cut, &after};
      for (const std::string& scope : s.scopes)
        for (int k = 0; k < 3; ++k) {
          Sum& t = sums[scope][year][k];
          if (!s.acres) {
            ++t.without;
            continue;
          }
          ++t.stands;
          t.acres += *s.acres;
          for (int i = 0; i < kSums; ++i) t.total[i] += (*each[k])[i] * *s.acres;
        }
    }
  // One more than the header, for the run id that leads the row. The bindings below must follow
  // the header's order.
  const std::size_t columns = TractTables()[0].header.size() + 1;
  for (const std::string& scope : scopes)
    for (const auto& entry : sums[scope])
      for (int k = 0; k < 3; ++k)
        Insert(db, "tract_summary", columns, [&](sqlite3_stmt* q) {
          const Sum& t = entry.second[k];
          const int year = entry.first;
          int at = 1;
          sqlite3_bind_int64(q, at++, runId);
          sqlite3_bind_text(q, at++, scope.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int(q, at++, year);
          sqlite3_bind_text(q, at++, kStatuses[k], -1, SQLITE_STATIC);
          sqlite3_bind_int(q, at++, t.stands);
          sqlite3_bind_int(q, at++, t.without);
          BindReal(q, at++, t.acres);
          for (int i = 0; i < kSums; ++i) BindReal(q, at++, t.total[i]);
          // With no acres the quotient is not a number, but BindReal then stores NULL in its
          // place.
          for (int i = 0; i < kSums; ++i) BindReal(q, at++, t.total[i] / t.acres, t.acres > 0);
          const double tpa = t.acres > 0 ? t.total[0] / t.acres : 0, ba = t.acres > 0 ? t.total[1] / t.acres : 0;
          // The tract's quadratic mean diameter comes from its summed basal area and trees, not
          // from averaging the stands' diameters. With a factor of about 0.005454, 54.54 sq ft on
          // 100 trees per acre gives the root of 100, or 10 inches.
          BindReal(q, at++, std::sqrt(ba / (tpa * kBAFactor)), tpa > 0 && ba > 0);
        });
}

void Performance(sqlite3* db, std::int64_t runId, const std::map<std::string, Stand>& stands,
                 const std::vector<std::string>& scopes) {
  // The stand's last evaluation counts.
  std::map<std::string, std::array<std::optional<double>, 3>> last;
  // Read in row order, so a later evaluation of a stand replaces the one before it.
  Query q(db, "SELECT stand_key, npv_dollars, eai_dollars, sev_dollars FROM performance WHERE run_id = ? ORDER BY rowid");
  sqlite3_bind_int64(q.get(), 1, runId);
  while (q.Row()) last[q.Text(0)] = {q.Real(1), q.Real(2), q.Real(3)};
  struct Money {
    int stands = 0, without = 0;
    double acres = 0;
    std::array<double, 3> total{};
    bool sevDefined = true;  // every stand added has a SEV
  };
  std::map<std::string, Money> sums;
  for (const auto& [key, s] : stands) {
    auto it = last.find(key);
    // A stand that was never evaluated is left out altogether, not even counted among those
    // without acres.
    if (it == last.end()) continue;
    for (const std::string& scope : s.scopes) {
      Money& m = sums[scope];
      if (!s.acres) {
        ++m.without;
        continue;
      }
      ++m.stands;
      m.acres += *s.acres;
      for (int i = 0; i < 3; ++i) {
        // Index 2 is the SEV. One stand lacking it turns the flag off for the whole scope, and it
        // stays off; a lacking NPV or EAI adds 0 and leaves the flag alone.
        if (!it->second[i]) m.sevDefined = m.sevDefined && i != 2;
        m.total[i] += it->second[i].value_or(0) * *s.acres;
      }
    }
  }
  const std::size_t columns = TractTables()[1].header.size() + 1;
  for (const std::string& scope : scopes) {
    auto it = sums.find(scope);
    if (it == sums.end()) continue;
    const Money& m = it->second;
    Insert(db, "tract_performance", columns, [&](sqlite3_stmt* s) {
      int at = 1;
      sqlite3_bind_int64(s, at++, runId);
      sqlite3_bind_text(s, at++, scope.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(s, at++, m.stands);
      sqlite3_bind_int(s, at++, m.without);
      BindReal(s, at++, m.acres);
      // Per-acre values go first and totals second, as in the header. Both SEV columns are NULL
      // once the flag is off.
      for (int i = 0; i < 3; ++i) BindReal(s, at++, m.total[i] / m.acres, m.acres > 0 && (i < 2 || m.sevDefined));
      for (int i = 0; i < 3; ++i) BindReal(s, at++, m.total[i], m.stands > 0 && (i < 2 || m.sevDefined));
    });
  }
}

}  // namespace

// Built once, on first use. Summary takes entry 0 and Performance entry 1 for their column counts,
// so the order of the two is fixed.
const std::vector<CsvTable>& TractTables() {
  static const std::vector<CsvTable> tables = [] {
    CsvRow summary = {"tract_group", "year", "status", "stands", "stands_without_acres", "acres"};
    for (const char* c : kTotals) summary.push_back(c);
    for (const char* c : kPerAcre) summary.push_back(c);
    summary.push_back("qmd_in");
    const CsvRow performance = {"tract_group",      "stands",           "stands_without_acres",
                                "acres",            "npv_dollars",      "eai_dollars",
                                "sev_dollars",      "npv_total_dollars", "eai_total_dollars",
                                "sev_total_dollars"};
    return std::vector<CsvTable>{{"TRACT_SUMMARY.CSV", summary}, {"TRACT_PERFORMANCE.CSV", performance}};
  }();
  return tables;
}

void WriteTractTables(sqlite3* db, std::int64_t runId) {
  // The run's earlier rows go first, so that writing the same run again replaces them instead of
  // doubling them.
  for (const CsvTable& t : TractTables()) {
    Query del(db, "DELETE FROM " + TableName(t.file) + " WHERE run_id = ?");
    sqlite3_bind_int64(del.get(), 1, runId);
    del.Done();
  }
  const std::map<std::string, Stand> stands = ReadStands(db, runId);
  std::vector<std::string> scopes{"ALL"};
  std::set<std::string> groups;
  // Skips the leading "ALL", already in `scopes`; the set drops repeats and sorts the groups,
  // which fixes the order the rows are written in.
  for (const auto& [key, s] : stands) groups.insert(s.scopes.begin() + 1, s.scopes.end());
  scopes.insert(scopes.end(), groups.begin(), groups.end());
  Summary(db, runId, stands, scopes);
  Performance(db, runId, stands, scopes);
}

}  // namespace vando
