#include "plan/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <memory>
#include <utility>

#include "text/format.h"

namespace vando {
namespace {

// Key and label columns of the CSV files; every other column is a figure.
constexpr std::string_view kTextColumns[] = {"property", "stand",      "report",    "table",
                                             "status",   "group",      "group_name", "class",
                                             "class_dbh", "rate_basis", "item",      "kind",
                                             "bdft_rule", "guide",      "tract_group"};
constexpr std::string_view kIntegerColumns[] = {"year",      "age",    "cycle", "base_year",
                                                "length_years", "cash_year", "period", "entry",
                                                "payback_years", "irr_count", "stocking_extrapolated",
                                                "stands", "stands_without_acres"};

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// SQLite opens its journals without following a link, but the database
// itself through one: a link planted at its name would have the run write
// wherever it points.
void RefuseLinks(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path + suffix, ec)))
      throw DatabaseError("cannot open the database \"" + path + "\": \"" + path + suffix +
                          "\" is a link, and a database is not written through a link");
  }
}

const char* SqlType(ColumnType t) {
  return t == ColumnType::Integer ? "INTEGER" : t == ColumnType::Real ? "REAL" : "TEXT";
}

std::string NowUtc() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

struct Statement {
  sqlite3_stmt* s;
  ~Statement() { sqlite3_finalize(s); }
};

// A CSV field as its column's type: a number that does not read stays text,
// so nothing is lost.
StandRows::Cell Typed(ColumnType t, const std::string& v) {
  using Cell = StandRows::Cell;
  Cell c;
  if (v.empty()) return c;
  const char* end = v.data() + v.size();
  if (t == ColumnType::Integer) {
    auto r = std::from_chars(v.data(), end, c.i);
    if (r.ec == std::errc() && r.ptr == end) {
      c.kind = Cell::Integer;
      return c;
    }
  } else if (t == ColumnType::Real) {
    auto r = std::from_chars(v.data(), end, c.d);
    if (r.ec == std::errc() && r.ptr == end) {
      c.kind = Cell::Real;
      return c;
    }
  }
  c.kind = Cell::Text;
  return c;
}

const CsvRow* HeaderOf(const std::string& file) {
  for (const CsvTable& c : CsvTables())
    if (c.file == file) return &c.header;
  return nullptr;
}

}  // namespace

void TypeCells(StandRows& s) {
  for (StandRows::Table& t : s.tables) {
    const CsvRow* header = HeaderOf(t.file);
    if (!header) continue;
    std::vector<ColumnType> types;
    for (const std::string& c : *header) types.push_back(CsvColumnType(c));
    static const std::string kEmpty;
    t.cells.clear();
    t.cells.reserve(t.rows.size() * types.size());
    for (const CsvRow& r : t.rows)
      for (std::size_t i = 0; i < types.size(); ++i) t.cells.push_back(Typed(types[i], i < r.size() ? r[i] : kEmpty));
  }
}

ColumnType CsvColumnType(std::string_view column) {
  for (std::string_view c : kTextColumns)
    if (c == column) return ColumnType::Text;
  for (std::string_view c : kIntegerColumns)
    if (c == column) return ColumnType::Integer;
  return ColumnType::Real;
}

std::string TableName(std::string_view csvFile) {
  std::string name(csvFile.substr(0, csvFile.find('.')));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::vector<std::string> ResultTables() {
  std::vector<std::string> names = {"stands", "management_log"};
  for (const CsvTable& t : CsvTables()) names.push_back(TableName(t.file));
  return names;
}

std::string PlanDigest(std::string_view planText) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : planText) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// SQLite counts every allocation under one global lock unless told not to:
// workers building blocks at once would wait on it.
static void ConfigureSqlite() {
  static const int done = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)done;
}

ResultsDatabase::ResultsDatabase(const std::string& path) : path_(path) {
  ConfigureSqlite();
  RefuseLinks(path);
  // One thread owns the connection: SQLite's own locks would only cost.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("cannot open the database \"" + path + "\": " + why);
  }
  sqlite3_busy_timeout(db_, 10000);
  Exec("PRAGMA page_size=16384");
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=NORMAL");
  Exec("PRAGMA cache_size=-65536");
  // Fewer checkpoints, each a sync of the file: the log may grow to 64 MB.
  Exec("PRAGMA wal_autocheckpoint=4096");
  CreateSchema();
}

ResultsDatabase::ResultsDatabase(InMemory) : path_(":memory:") {
  ConfigureSqlite();
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("cannot open a database in memory");
  }
  CreateSchema();
}

StandImage& StandImage::operator=(StandImage&& o) noexcept {
  std::swap(data, o.data);
  size = o.size;
  return *this;
}

StandImage::~StandImage() { sqlite3_free(data); }

void CreateResultIndexes(sqlite3* db) {
  std::string sql;
  for (const std::string& t : ResultTables())
    sql += "CREATE INDEX IF NOT EXISTS " + t + "_run_stand ON " + t + " (run_id, stand_key);";
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    const std::string why = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    throw DatabaseError("the indexes: " + why);
  }
}

void ResultsDatabase::Add(std::int64_t runId, const StandRows& s) {
  if (!inBlock_) Exec("BEGIN");
  inBlock_ = true;
  InsertStand(runId, s);
}

StandImage ResultsDatabase::TakeImage() {
  if (inBlock_) Exec("COMMIT");
  inBlock_ = false;
  StandImage image;
  sqlite3_int64 size = 0;
  image.data = sqlite3_serialize(db_, "main", &size, 0);
  if (!image.data) throw DatabaseError("a block of stands cannot be held in memory");
  image.size = size;
  std::string clear;
  for (const std::string& t : ResultTables()) clear += "DELETE FROM " + t + ";";
  Exec(clear);
  return image;
}

void ResultsDatabase::CommitImage(std::int64_t runId, StandImage image) {
  if (!blockAttached_) Exec("ATTACH ':memory:' AS stand_block");
  blockAttached_ = true;
  // The image is SQLite's to free from here on, whatever happens.
  unsigned char* data = image.data;
  image.data = nullptr;
  if (sqlite3_deserialize(db_, "stand_block", data, image.size, image.size,
                          SQLITE_DESERIALIZE_FREEONCLOSE) != SQLITE_OK)
    throw DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
  Exec("BEGIN IMMEDIATE");
  try {
    for (const std::string& t : ResultTables()) {
      const std::string sql = "INSERT INTO main." + t + " SELECT * FROM stand_block." + t;
      char* err = nullptr;
      if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string what = "database \"" + path_ + "\": " + (err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) throw StandRecordedTwice(what);
        throw DatabaseError(what);
      }
    }
    // The block's stands added to the run's counts: no count of all its stands per block.
    Statement up{Prepare(
        "UPDATE runs SET stands_ok = stands_ok + (SELECT count(*) FROM stand_block.stands WHERE "
        "outcome = 'ok'), stands_failed = stands_failed + (SELECT count(*) FROM "
        "stand_block.stands WHERE outcome = 'failed') WHERE run_id = ?")};
    sqlite3_bind_int64(up.s, 1, runId);
    if (sqlite3_step(up.s) != SQLITE_DONE)
      throw DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  Exec("COMMIT");
}

ResultsDatabase::~ResultsDatabase() {
  for (auto& [file, ins] : inserts_) {
    sqlite3_finalize(ins.one);
    sqlite3_finalize(ins.batch);
  }
  sqlite3_close(db_);
}

void ResultsDatabase::Exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    const std::string why = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw DatabaseError("database \"" + path_ + "\": " + why);
  }
}

sqlite3_stmt* ResultsDatabase::Prepare(const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
    throw DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
  return s;
}

void ResultsDatabase::CreateSchema() {
  std::string sql = "BEGIN;";
  sql +=
      "CREATE TABLE IF NOT EXISTS runs (run_id INTEGER PRIMARY KEY, plan_text TEXT, "
      "plan_digest TEXT, program_version TEXT, options TEXT, shard TEXT, started TEXT, "
      "finished TEXT, stands_total INTEGER, stands_ok INTEGER, stands_failed INTEGER, "
      "UNIQUE(plan_digest, shard));";
  sql +=
      "CREATE TABLE IF NOT EXISTS stands (run_id INTEGER, stand_key TEXT, source_file TEXT, "
      "property TEXT, stand TEXT, outcome TEXT, message TEXT, seconds REAL, acres REAL, "
      "groups TEXT, UNIQUE(run_id, stand_key));";
  sql +=
      "CREATE TABLE IF NOT EXISTS management_log (run_id INTEGER, stand_key TEXT, "
      "year INTEGER, entry INTEGER, description TEXT);";
  for (const CsvTable& t : CsvTables()) {
    sql += "CREATE TABLE IF NOT EXISTS " + TableName(t.file) + " (run_id INTEGER, stand_key TEXT";
    for (const std::string& c : t.header)
      sql += ", " + Quoted(c) + " " + SqlType(CsvColumnType(c));
    sql += ");";
  }
  for (const CsvTable& t : TractTables()) {
    const std::string name = TableName(t.file);
    sql += "CREATE TABLE IF NOT EXISTS " + name + " (run_id INTEGER";
    for (const std::string& c : t.header) sql += ", " + Quoted(c) + " " + SqlType(CsvColumnType(c));
    sql += ");CREATE INDEX IF NOT EXISTS " + name + "_run ON " + name + " (run_id);";
  }
  sql += "COMMIT;";
  Exec(sql);
}

std::int64_t ResultsDatabase::BeginRun(const RunRecord& run, bool& resumed) {
  const std::string digest = PlanDigest(run.planText);
  {
    Statement q{Prepare("SELECT run_id FROM runs WHERE plan_digest = ? AND shard = ?")};
    sqlite3_bind_text(q.s, 1, digest.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q.s, 2, run.shard.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(q.s) == SQLITE_ROW) {
      resumed = true;
      const std::int64_t id = sqlite3_column_int64(q.s, 0);
      // A pattern may match more stands than when the run began.
      Statement up{Prepare("UPDATE runs SET stands_total = ? WHERE run_id = ?")};
      sqlite3_bind_int(up.s, 1, run.total);
      sqlite3_bind_int64(up.s, 2, id);
      sqlite3_step(up.s);
      return id;
    }
  }
  resumed = false;
  Statement ins{Prepare(
      "INSERT INTO runs (plan_text, plan_digest, program_version, options, shard, started, "
      "finished, stands_total, stands_ok, stands_failed) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, 0, 0)")};
  const std::string now = NowUtc();
  const std::string* texts[] = {&run.planText, &digest, &run.version, &run.options, &run.shard, &now};
  for (int i = 0; i < 6; ++i) sqlite3_bind_text(ins.s, i + 1, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(ins.s, 7, run.total);
  if (sqlite3_step(ins.s) != SQLITE_DONE)
    throw DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
  return sqlite3_last_insert_rowid(db_);
}

std::set<std::string> ResultsDatabase::DoneStands(std::int64_t runId) {
  Statement q{Prepare("SELECT stand_key FROM stands WHERE run_id = ?")};
  sqlite3_bind_int64(q.s, 1, runId);
  std::set<std::string> done;
  while (sqlite3_step(q.s) == SQLITE_ROW)
    done.insert(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0)));
  return done;
}

void ResultsDatabase::InsertRows(std::int64_t runId, const std::string& key,
                                 const StandRows::Table& t) {
  auto [it, fresh] = inserts_.try_emplace(t.file);
  Insert& ins = it->second;
  if (fresh) {
    const CsvRow* header = HeaderOf(t.file);
    if (!header) {
      inserts_.erase(it);
      throw DatabaseError("no table for the rows of " + t.file);
    }
    ins.columns = header->size();
    std::string values = "(?, ?";
    for (std::size_t i = 0; i < header->size(); ++i) values += ", ?";
    values += ")";
    const std::string sql = "INSERT INTO " + TableName(t.file) + " VALUES ";
    ins.one = Prepare(sql + values);
    std::string many = sql + values;
    for (int k = 1; k < kBatch; ++k) many += ", " + values;
    ins.batch = Prepare(many);
  }
  StandRows::Table typed;
  const StandRows::Table* use = &t;
  if (t.cells.size() != t.rows.size() * ins.columns) {  // not typed by a worker
    StandRows one;
    one.tables.push_back(t);
    TypeCells(one);
    typed = std::move(one.tables.front());
    use = &typed;
  }
  using Cell = StandRows::Cell;
  const std::size_t width = ins.columns + 2;
  // Rows bound into one statement kBatch at a time: SQLite's cost is per
  // statement as much as per row.
  auto bind = [&](sqlite3_stmt* s, std::size_t row, std::size_t slot) {
    const int base = static_cast<int>(slot * width);
    sqlite3_bind_int64(s, base + 1, runId);
    sqlite3_bind_text(s, base + 2, key.c_str(), -1, SQLITE_STATIC);
    const CsvRow& r = use->rows[row];
    for (std::size_t i = 0; i < ins.columns; ++i) {
      const Cell& c = use->cells[row * ins.columns + i];
      const int at = base + static_cast<int>(i) + 3;
      switch (c.kind) {
        case Cell::Null: sqlite3_bind_null(s, at); break;
        case Cell::Integer: sqlite3_bind_int64(s, at, c.i); break;
        case Cell::Real: sqlite3_bind_double(s, at, c.d); break;
        case Cell::Text:
          sqlite3_bind_text(s, at, r[i].data(), static_cast<int>(r[i].size()), SQLITE_STATIC);
          break;
      }
    }
  };
  auto step = [&](sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE)
      throw DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
    sqlite3_reset(s);
  };
  const std::size_t n = use->rows.size();
  std::size_t row = 0;
  for (; row + kBatch <= n; row += kBatch) {
    for (int k = 0; k < kBatch; ++k) bind(ins.batch, row + k, static_cast<std::size_t>(k));
    step(ins.batch);
  }
  for (; row < n; ++row) {
    bind(ins.one, row, 0);
    step(ins.one);
  }
  sqlite3_clear_bindings(ins.batch);
  sqlite3_clear_bindings(ins.one);
}

void ResultsDatabase::Commit(std::int64_t runId, const StandRows& s) { Commit(runId, {&s}); }

void ResultsDatabase::Commit(std::int64_t runId, const std::vector<const StandRows*>& stands) {
  Exec("BEGIN IMMEDIATE");
  try {
    for (const StandRows* s : stands) InsertStand(runId, *s);
    Statement up{Prepare(kRecountStands)};
    sqlite3_bind_int64(up.s, 1, runId);
    if (sqlite3_step(up.s) != SQLITE_DONE)
      throw DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  Exec("COMMIT");
}

void ResultsDatabase::InsertStand(std::int64_t runId, const StandRows& s) {
  for (const StandRows::Table& t : s.tables) InsertRows(runId, s.key, t);
  {
    Statement ins{Prepare("INSERT INTO management_log VALUES (?, ?, ?, ?, ?)")};
    for (const StandRows::LogEntry& e : s.log) {
      sqlite3_reset(ins.s);
      sqlite3_bind_int64(ins.s, 1, runId);
      sqlite3_bind_text(ins.s, 2, s.key.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(ins.s, 3, e.year);
      sqlite3_bind_int(ins.s, 4, e.entry);
      sqlite3_bind_text(ins.s, 5, e.description.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(ins.s) != SQLITE_DONE)
        throw DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
    }
  }
  Statement st{Prepare("INSERT INTO stands VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")};
  sqlite3_bind_int64(st.s, 1, runId);
  const std::string outcome = s.ok ? "ok" : "failed";
  const std::string* texts[] = {&s.key, &s.sourceFile, &s.property, &s.stand, &outcome, &s.message};
  for (int i = 0; i < 6; ++i) sqlite3_bind_text(st.s, i + 2, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_double(st.s, 8, s.seconds);
  if (s.acres) sqlite3_bind_double(st.s, 9, *s.acres);
  if (!s.groups.empty()) sqlite3_bind_text(st.s, 10, s.groups.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE) {
    const std::string what = "database \"" + path_ + "\": " + sqlite3_errmsg(db_);
    if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) throw StandRecordedTwice(what);
    throw DatabaseError(what);
  }
}

int ResultsDatabase::FailedStands(std::int64_t runId) {
  Statement q{Prepare("SELECT count(*) FROM stands WHERE run_id = ? AND outcome = 'failed'")};
  sqlite3_bind_int64(q.s, 1, runId);
  return sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
}

void ResultsDatabase::FinishRun(std::int64_t runId) {
  Exec("BEGIN IMMEDIATE");
  try {
    CreateResultIndexes(db_);
    WriteTractTables(db_, runId);
    Statement up{Prepare("UPDATE runs SET finished = ? WHERE run_id = ?")};
    const std::string now = NowUtc();
    sqlite3_bind_text(up.s, 1, now.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(up.s, 2, runId);
    if (sqlite3_step(up.s) != SQLITE_DONE)
      throw DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  Exec("COMMIT");
}

std::size_t ResultsDatabase::WriteCsv(std::int64_t runId, const CsvTable& t, std::ostream& out,
                                      bool withKey) {
  const CsvRow header = withKey ? Joined({"stand_key"}, t.header) : t.header;
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < header.size(); ++i) sql += (i ? ", " : "") + Quoted(header[i]);
  sql += " FROM " + TableName(t.file) + " WHERE run_id = ? ORDER BY rowid";
  Statement q{Prepare(sql)};
  sqlite3_bind_int64(q.s, 1, runId);
  out << CsvLine(header);
  std::string line;
  std::size_t rows = 0;
  int rc;
  while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
    line.clear();
    for (int i = 0; i < static_cast<int>(header.size()); ++i) {
      if (i) line += ',';
      switch (sqlite3_column_type(q.s, i)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: line += std::to_string(sqlite3_column_int64(q.s, i)); break;
        // Parsed from the 6-digit text the float gave: that float's shortest form again.
        case SQLITE_FLOAT: line += Shortest(static_cast<float>(sqlite3_column_double(q.s, i))); break;
        default:
          line += CsvField(reinterpret_cast<const char*>(sqlite3_column_text(q.s, i)));
      }
    }
    out << line << "\r\n";
    ++rows;
  }
  if (rc != SQLITE_DONE) throw DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
  return rows;
}

}  // namespace vando
