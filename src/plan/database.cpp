/*
 * Keeps the results of a run over many stands in an SQLite file, so that an interrupted run can be
 * resumed. BeginRun finds or creates the run's row, Commit or CommitImages adds stands, and
 * FinishRun writes the tract tables, the indexes and the finishing time. Stands can also be
 * gathered in an in-memory database with Add, taken out as one block with TakeImage, and copied
 * into the file by CommitImages. The schema follows the headers of CsvTables(), and the inserts
 * rely on that column order. Connections are opened without SQLite's mutexes, so one must not be
 * used by two threads at once.
 */
#include "plan/database.h"

#include <pthread.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "text/digest.h"
#include "text/format.h"

namespace vando {
namespace {

// Key and label columns of the CSV files; every other column is a figure.
constexpr std::string_view kTextColumns[] = {"property", "stand",      "report",    "table",
                                             "status",   "group",      "group_name", "class",
                                             "class_dbh", "rate_basis", "item",      "kind",
                                             "bdft_rule", "guide",      "tract_group"};
// CsvColumnType makes a column found in neither list REAL. A new key or label column therefore has
// to be entered above: as REAL, a label such as 007 would be stored as the number 7.
constexpr std::string_view kIntegerColumns[] = {"year",      "age",    "cycle", "base_year",
                                                "length_years", "cash_year", "period", "entry",
                                                "payback_years", "irr_count", "stocking_extrapolated",
                                                "stands", "stands_without_acres"};

// The quotes let words that SQL reserves, such as group and table, serve as column names.
std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The type is pasted into CREATE TABLE and also into ALTER TABLE ... ADD COLUMN. SQLite refuses
// PRIMARY KEY and UNIQUE in the latter, so a column added later cannot carry them.
struct Column {
  const char* name;
  const char* type;
};
// The columns of runs and stands; those after the first release's are added
// to a database that lacks them.
constexpr Column kRunsColumns[] = {
    {"run_id", "INTEGER PRIMARY KEY"}, {"plan_text", "TEXT"},      {"plan_digest", "TEXT"},
    {"program_version", "TEXT"},      {"options", "TEXT"},        {"shard", "TEXT"},
    {"started", "TEXT"},              {"finished", "TEXT"},       {"stands_total", "INTEGER"},
    {"stands_ok", "INTEGER"},         {"stands_failed", "INTEGER"}, {"plan_file", "TEXT"},
    {"runopt_digest", "TEXT"},        {"econ_digest", "TEXT"},    {"species_digest", "TEXT"}};
// CommitImages copies the stands by the names in this list. InsertStand spells out its own column
// list and parameter numbers, so a new column has to be added there too.
constexpr Column kStandsColumns[] = {
    {"run_id", "INTEGER"}, {"stand_key", "TEXT"}, {"source_file", "TEXT"}, {"property", "TEXT"},
    {"stand", "TEXT"},     {"outcome", "TEXT"},   {"message", "TEXT"},     {"seconds", "REAL"},
    {"input_digest", "TEXT"}, {"table_rows", "TEXT"}, {"acres", "REAL"}, {"groups", "TEXT"}};

// Gives the inside of a CREATE TABLE, such as `run_id INTEGER, stand_key TEXT`. The array is taken
// by reference to keep its length, which differs between the two lists.
template <std::size_t N>
std::string ColumnList(const Column (&columns)[N]) {
  std::string sql;
  for (const Column& c : columns) sql += std::string(sql.empty() ? "" : ", ") + c.name + " " + c.type;
  return sql;
}

std::set<std::string> ColumnsOf(sqlite3* db, const std::string& table) {
  std::set<std::string> names;
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &q, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(q, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(q) == SQLITE_ROW) names.insert(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
  }
  sqlite3_finalize(q);
  return names;
}

// SQLite opens its journals without following a link, but the database
// itself through one: a link planted at its name would have the run write
// wherever it points.
void RefuseLinks(const std::string& path) {
  // The empty suffix stands for the database file itself. A file that does not exist yet is no
  // link and passes, as it must for a new database.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path + suffix, ec)))
      throw DatabaseError("cannot open the database \"" + path + "\": \"" + path + suffix +
                          "\" is a link, and a database is not written through a link");
  }
}

// In SQLite a declared type is a preference and not a constraint: a text that is no number can
// still be stored in an INTEGER or REAL column. Typed depends on this when it leaves a field as
// text.
const char* SqlType(ColumnType t) {
  return t == ColumnType::Integer ? "INTEGER" : t == ColumnType::Real ? "REAL" : "TEXT";
}

// gmtime_r writes into the caller's own tm, so threads do not share a buffer. With a four-digit
// year the text has 20 characters, and such texts sort in order of time.
std::string NowUtc() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Finalizes the statement at the end of its scope, also when an exception passes through. It must
// not be copied, since both copies would finalize the same statement.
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
    // from_chars stops at the first character it cannot use, so 12a would read as 12. Only a field
    // consumed to its end counts as a number; the rest fall through to Text.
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
  // The cell holds no text of its own. InsertRows takes it from the same place in the row, so rows
  // and cells have to stay together and in step.
  c.kind = Cell::Text;
  return c;
}

// Returns null for a file that CsvTables() does not list: TypeCells then skips the table, and
// InsertRows throws.
const CsvRow* HeaderOf(const std::string& file) {
  for (const CsvTable& c : CsvTables())
    if (c.file == file) return &c.header;
  return nullptr;
}

}  // namespace

// Fills cells row by row in one flat array, where column i of row r stands at r * columns + i.
// With 3 columns, the last field of the second row is cell 5. Short rows are filled up with empty
// fields and surplus fields are dropped, so the size is exactly rows times columns, which
// InsertRows checks before it uses them.
void TypeCells(StandRows& s) {
  for (StandRows::Table& t : s.tables) {
    const CsvRow* header = HeaderOf(t.file);
    if (!header) continue;
    std::vector<ColumnType> types;
    for (const std::string& c : *header) types.push_back(CsvColumnType(c));
    static const std::string kEmpty;
    // Typing a table a second time replaces its cells; appending would break that size.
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

// Cuts at the first dot and lowers the case, so `Yield.csv` becomes `yield`; a name without a dot
// is taken whole. The result goes unquoted into SQL, so it has to be a plain identifier. The cast
// to unsigned char is needed because tolower is undefined for negative values.
std::string TableName(std::string_view csvFile) {
  std::string name(csvFile.substr(0, csvFile.find('.')));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// These are the tables that are cleared, copied and indexed block by block, so each must have
// run_id and stand_key. The tract tables have no stand_key and are left out.
std::vector<std::string> ResultTables() {
  std::vector<std::string> names = {"stands", "management_log"};
  for (const CsvTable& t : CsvTables()) names.push_back(TableName(t.file));
  return names;
}

// Together with the shard this is the key by which BeginRun finds an earlier run, so an edited
// plan text begins a new run instead of resuming the old one.
std::string PlanDigest(std::string_view planText) { return HexDigest(planText); }

std::string InputDigest(std::string_view treeList) { return HexDigest(treeList); }

// Counts by table name first and then writes in the order of CsvTables(). A table the stand has no
// rows for still appears, as `name=0`, because the map's operator[] supplies the zero.
std::string TableRows(const StandRows& s) {
  std::map<std::string, std::size_t> rows;
  for (const StandRows::Table& t : s.tables) rows[TableName(t.file)] += t.rows.size();
  std::string text;
  for (const CsvTable& t : CsvTables()) {
    const std::string name = TableName(t.file);
    text += name + "=" + std::to_string(rows[name]) + " ";
  }
  return text + "management_log=" + std::to_string(s.log.size());
}

std::vector<std::string> OurTables() {
  std::vector<std::string> names = {"runs"};
  for (const std::string& t : ResultTables()) names.push_back(t);
  return names;
}

// Returns a reason to refuse the file, or an empty string if it has no tables, belongs to this
// program or cannot be read. It changes nothing, which lets Open call it before its first write.
std::string ForeignTables(sqlite3* db) {
  std::string tables;
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                             "ORDER BY name", -1, &q, nullptr) != SQLITE_OK)
    return "";  // not read: opening its tables will say why
  int count = 0;
  while (sqlite3_step(q) == SQLITE_ROW) {
    // Only five names are kept but the count goes on, so that a sixth table shows as the dots at
    // the end.
    if (++count <= 5) tables += std::string(tables.empty() ? "" : ", ") + reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
  }
  sqlite3_finalize(q);
  if (count == 0) return "";
  const std::set<std::string> runs = ColumnsOf(db, "runs");
  bool ours = true;
  // Four columns of runs are enough to recognize the file. Asking for all of them would turn away
  // an older database that AddMissingColumns can still bring up to date.
  for (const char* c : {"run_id", "plan_text", "plan_digest", "shard"}) ours = ours && runs.count(c);
  if (ours) return "";
  if (count > 5) tables += ", ...";
  return "it holds the tables " + tables + ", not those of vando run";
}

// Empty means that nothing was found. SQLite answers with the single row `ok`, or with one row per
// problem, here at most five, which are joined by semicolons.
std::string QuickCheck(sqlite3* db) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check(5)", -1, &q, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
  std::string found;
  int rc;
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(q, 0);
    const std::string line = t ? reinterpret_cast<const char*>(t) : "";
    if (line != "ok") found += (found.empty() ? "" : "; ") + line;
  }
  // A check that breaks off before it reports a row must not pass for a sound file. The message is
  // read before the statement is finalized.
  if (rc != SQLITE_DONE && found.empty()) found = sqlite3_errmsg(db);
  sqlite3_finalize(q);
  return found;
}

// SQLite counts every allocation under one global lock unless told not to:
// workers building blocks at once would wait on it.
static void ConfigureSqlite() {
  // SQLite accepts this setting only before it is initialized, so both constructors call the
  // function ahead of their first open. The static makes it run once, even if several threads
  // construct databases together.
  static const int done = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)done;
}

// Copies the write-ahead log into the database file on a thread and a connection of its own, while
// the writer goes on committing. The mutex guards commits_ and over_; db_ is used by the thread
// alone from its start until the join.
class ResultsDatabase::Checkpointer {
 public:
  explicit Checkpointer(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      // SQLite usually hands out a connection even when opening fails, and it has to be closed. No
      // thread is started in this case, so Poke only counts and the destructor has nothing to
      // join.
      sqlite3_close(db_);
      db_ = nullptr;
      return;  // the close copies the log alone, as without it
    }
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // A signal for the run is the run's to take, never this thread's: it
    // starts with every signal blocked.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this] { Run(); });
    // A new thread inherits the signal mask of its creator. The mask is therefore full while the
    // thread is created, and the creator gets its own back here.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~Checkpointer() {
    {
      std::lock_guard lock(m_);
      // Set under the mutex: otherwise the thread could test the condition just before the change,
      // miss the notification and sleep on, and the join would never return.
      over_ = true;
    }
    wake_.notify_one();
    // The thread may be in the middle of a checkpoint on db_, so the connection can be closed only
    // after the join.
    if (thread_.joinable()) thread_.join();
    sqlite3_close(db_);
  }
  // Something new was committed.
  void Poke() {
    {
      std::lock_guard lock(m_);
      // Being a counter, it remembers commits made while a checkpoint runs. If done is 3 and three
      // more arrive meanwhile, the next wait returns at once and a single pass serves all three.
      ++commits_;
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock lock(m_);
    for (std::uint64_t done = 0;;) {
      wake_.wait(lock, [&] { return over_ || commits_ != done; });
      // Leaves without a last checkpoint; what remains in the log is copied when the main
      // connection closes.
      if (over_) return;
      done = commits_;
      // Without the unlock, Poke would hold up the writer for the length of the checkpoint.
      lock.unlock();
      // Passive: never in the writer's way; what it cannot copy now the next one does.
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
  }
  sqlite3* db_ = nullptr;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable wake_;
  std::uint64_t commits_ = 0;
  bool over_ = false;
};

// A second call keeps the thread that is already there.
void ResultsDatabase::CheckpointAlongside() {
  if (!checkpointer_) checkpointer_ = std::make_unique<Checkpointer>(path_);
}

// The links are checked before SQLite opens the path, since opening would already follow one or
// create a file. The destructor does not run for an object whose constructor throws, so a failure
// in Open is cleaned up here.
ResultsDatabase::ResultsDatabase(const std::string& path) : path_(path) {
  ConfigureSqlite();
  RefuseLinks(path);
  try {
    Open();
  } catch (...) {
    sqlite3_close(db_);  // a destructor that never runs would leak it
    throw;
  }
}

void ResultsDatabase::Open() {
  // One thread owns the connection: SQLite's own locks would only cost.
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    throw DatabaseError("cannot open the database \"" + path_ + "\": " +
                        (db_ ? sqlite3_errmsg(db_) : "out of memory"));
  // Two runs starting at once on a new file wait for each other.
  sqlite3_busy_timeout(db_, 30000);
  // Before anything is changed: a database of something else stays as it was.
  if (const std::string foreign = ForeignTables(db_); !foreign.empty())
    throw NotOurDatabase("the database \"" + path_ + "\" is not one of vando run: " + foreign +
                         "; name a file of its own");
  // Has to come before the first table and before the switch to the write-ahead log, for the page
  // size is settled after either; an existing database keeps its own. In a new file, 4096 pages of
  // 16 KiB make the 64 MB of log allowed below.
  Exec("PRAGMA page_size=16384");
  // The switch to the write-ahead log is refused at once, without the busy
  // handler, while a second run switches it too: asked again for a while.
  for (int tries = 0;; ++tries) {
    const int rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) break;
    // The low byte is the primary code, so the extended forms of BUSY count as well. 3000 waits of
    // 10 ms add up to about 30 seconds, the same as the busy timeout above.
    if ((rc & 0xff) != SQLITE_BUSY || tries >= 3000) throw Failure();
    sqlite3_sleep(10);
  }
  // In write-ahead mode this skips the sync at each commit. A loss of power may cost the latest
  // commits but does not corrupt the file, and a resumed run can project those stands again.
  Exec("PRAGMA synchronous=NORMAL");
  // A negative value is in KiB and not in pages: 65536 KiB are 64 MiB.
  Exec("PRAGMA cache_size=-65536");
  // Fewer checkpoints, each a sync of the file: the log may grow to 64 MB.
  Exec("PRAGMA wal_autocheckpoint=4096");
  CreateSchema();
}

// Serves to gather a block of stands. It creates the same schema as the file, so that CommitImages
// can copy most tables with SELECT *.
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

// After the swap, the old buffer is freed with o. Only the size is copied, so o is left fit to be
// destroyed or assigned to, but not to be read.
StandImage& StandImage::operator=(StandImage&& o) noexcept {
  std::swap(data, o.data);
  size = o.size;
  return *this;
}

// The buffer comes from sqlite3_serialize and must go back through sqlite3_free. It is null once
// CommitImages has taken it, and freeing null does nothing.
StandImage::~StandImage() { sqlite3_free(data); }

// Called at the end of a run, so that the inserts before need not keep the indexes up to date. The
// stands table, for example, gets `stands_run_stand`. IF NOT EXISTS lets a later run in the same
// file finish too.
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

// The first call opens a transaction that stays open until TakeImage, so a block of stands costs
// one commit. The run id is stored in the rows and copied unchanged later, so it has to be the one
// the file's BeginRun returned. The counts in runs are left to CommitImages.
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
  // SQLite allocates the copy and the image now owns it.
  image.data = sqlite3_serialize(db_, "main", &size, 0);
  if (!image.data) throw DatabaseError("a block of stands cannot be held in memory");
  image.size = size;
  std::string clear;
  for (const std::string& t : ResultTables()) clear += "DELETE FROM " + t + ";";
  // The next block has to start empty. Stands left here would be copied into the file a second
  // time and break its UNIQUE constraint. The tables and the prepared inserts stay for reuse.
  Exec(clear);
  return image;
}

void ResultsDatabase::CommitImage(std::int64_t runId, StandImage image) {
  // A StandImage can be moved but not copied, and a braced list would copy it, so it is pushed
  // into the vector.
  std::vector<StandImage> one;
  one.push_back(std::move(image));
  CommitImages(runId, std::move(one));
}

void ResultsDatabase::CommitImages(std::int64_t runId, std::vector<StandImage> images) {
  // Each image needs an attached schema, and SQLite limits how many a connection may have. Nothing
  // has been taken from the images yet, so they are freed with the vector.
  if (images.size() > kImagesPerCommit) throw DatabaseError("too many blocks for one transaction");
  // An image is copied from a schema of its own: a transaction that has
  // read a schema holds it until it ends.
  for (; attached_ < images.size(); ++attached_)
    Exec("ATTACH ':memory:' AS stand_block" + std::to_string(attached_));
  // The schemas stay attached between calls and a new image replaces the old content. After a call
  // with four images, one with two leaves the old content in stand_block2 and stand_block3, which
  // the loops below do not reach.
  for (std::size_t i = 0; i < images.size(); ++i) {
    // The image is SQLite's to free from here on, whatever happens.
    unsigned char* data = std::exchange(images[i].data, nullptr);
    const std::string schema = "stand_block" + std::to_string(i);
    // Done before BEGIN, since SQLite does not replace a database that a transaction is reading.
    // The content length and the buffer length are equal because the image is only read and needs
    // no room to grow.
    if (sqlite3_deserialize(db_, schema.c_str(), data, images[i].size, images[i].size,
                            SQLITE_DESERIALIZE_FREEONCLOSE) != SQLITE_OK)
      throw DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
  }
  // Takes the write lock at once, so that waiting for another writer happens here and not halfway
  // through. The blocks and the counts then go in together or not at all.
  Exec("BEGIN IMMEDIATE");
  try {
    std::string standsColumns;
    for (const Column& c : kStandsColumns) standsColumns += std::string(standsColumns.empty() ? "" : ", ") + c.name;
    for (std::size_t i = 0; i < images.size(); ++i) {
      const std::string from = "stand_block" + std::to_string(i);
      for (const std::string& t : ResultTables()) {
        // The stands by name (columns a database of an earlier version gained
        // stand at its end); the others as they are, which only `SELECT *` copies whole.
        const std::string sql = t == "stands" ? "INSERT INTO main.stands (" + standsColumns + ") SELECT " +
                                                    standsColumns + " FROM " + from + ".stands"
                                              : "INSERT INTO main." + t + " SELECT * FROM " + from + "." + t;
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
          const std::string what = "database \"" + path_ + "\": " + (err ? err : sqlite3_errmsg(db_));
          sqlite3_free(err);
          // Among the tables written here, only stands has a UNIQUE constraint, on run_id and
          // stand_key, so this code means a stand that is already recorded. It gets its own
          // exception type, which lets a caller tell it from other failures.
          if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) throw StandRecordedTwice(what);
          throw DatabaseError(what);
        }
      }
      // The block's stands added to the run's counts: no count of all its stands per block.
      Statement up{Prepare(
          "UPDATE runs SET stands_ok = stands_ok + (SELECT count(*) FROM " + from + ".stands WHERE "
          "outcome = 'ok'), stands_failed = stands_failed + (SELECT count(*) FROM " + from +
          ".stands WHERE outcome = 'failed') WHERE run_id = ?")};
      // A run at 40 ok and 2 failed that receives a block of 9 ok and 1 failed stands at 49 and 3.
      sqlite3_bind_int64(up.s, 1, runId);
      if (sqlite3_step(up.s) != SQLITE_DONE)
        throw DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
    }
  } catch (...) {
    // The result is ignored on purpose: SQLite may already have rolled back by itself, and the
    // first error is the one to pass on.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  Exec("COMMIT");
  // Only after the commit, since a checkpoint copies nothing that is uncommitted.
  if (checkpointer_) checkpointer_->Poke();
}

ResultsDatabase::~ResultsDatabase() {
  checkpointer_.reset();  // its connection closed first: this one's close removes the log
  // sqlite3_close refuses to close a connection that still has prepared statements, so the cached
  // ones are finalized first.
  for (auto& [file, ins] : inserts_) {
    sqlite3_finalize(ins.one);
    sqlite3_finalize(ins.batch);
  }
  sqlite3_close(db_);
}

// Reads the message of the connection's latest call, so it must be built before another SQLite
// call is made. It returns the exception, and the caller throws it.
DatabaseError ResultsDatabase::Failure() const {
  return DatabaseError("database \"" + path_ + "\": " + sqlite3_errmsg(db_));
}

// Takes several statements separated by semicolons and stops at the first that fails; those before
// it stay in force unless a transaction is rolled back.
void ResultsDatabase::Exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    const std::string why = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw DatabaseError("database \"" + path_ + "\": " + why);
  }
}

// The caller owns the statement: it goes into a Statement, or into inserts_, which the destructor
// finalizes.
sqlite3_stmt* ResultsDatabase::Prepare(const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
    throw Failure();
  return s;
}

void ResultsDatabase::CreateSchema() {
  // IMMEDIATE: a second run creating the same file waits rather than fails.
  std::string sql = "BEGIN IMMEDIATE;";
  // The UNIQUE pair is the one BeginRun looks up, so a plan and shard have at most one run.
  sql += "CREATE TABLE IF NOT EXISTS runs (" + ColumnList(kRunsColumns) + ", UNIQUE(plan_digest, shard));";
  // The UNIQUE pair is what makes a second copy of a stand fail with StandRecordedTwice.
  sql += "CREATE TABLE IF NOT EXISTS stands (" + ColumnList(kStandsColumns) + ", UNIQUE(run_id, stand_key));";
  sql +=
      "CREATE TABLE IF NOT EXISTS management_log (run_id INTEGER, stand_key TEXT, "
      "year INTEGER, entry INTEGER, description TEXT);";
  for (const CsvTable& t : CsvTables()) {
    // The order run_id, stand_key and then the header's columns is a contract: InsertRows binds by
    // position without naming columns, and CommitImages copies these tables with SELECT *.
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
  // The text opens a transaction but does not end it, so that the missing columns below are added
  // under the same lock.
  Exec(sql);
  try {
    AddMissingColumns();
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  Exec("COMMIT");
}

// A database of an earlier release lacks the digests' columns.
void ResultsDatabase::AddMissingColumns() {
  // ALTER TABLE puts a new column at the end and leaves it NULL in the existing rows. Changes
  // recognizes a run without recorded digests by such a NULL.
  auto add = [&](const char* table, const auto& columns) {
    const std::set<std::string> have = ColumnsOf(db_, table);
    for (const Column& c : columns)
      if (!have.count(c.name)) Exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + c.name + " " + c.type);
  };
  add("runs", kRunsColumns);
  add("stands", kStandsColumns);
}

// Looks for a run of the same plan text and shard. If there is none, it inserts one. If there is
// one, it is resumed when its inputs are unchanged, refused when they have changed, and with
// `restart` replaced by an empty run under a new id. `resumed` tells the caller whether recorded
// stands are to be expected.
std::int64_t ResultsDatabase::BeginRun(const RunRecord& run, bool& resumed, bool restart) {
  const std::string digest = PlanDigest(run.planText);
  // One transaction: two runs starting at once find one run, not two.
  Exec("BEGIN IMMEDIATE");
  try {
    // SQLite numbers the runs from 1, so 0 can stand for "none found".
    std::int64_t id = 0;
    {
      Statement q{Prepare("SELECT run_id FROM runs WHERE plan_digest = ? AND shard = ?")};
      sqlite3_bind_text(q.s, 1, digest.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(q.s, 2, run.shard.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(q.s) == SQLITE_ROW) id = sqlite3_column_int64(q.s, 0);
    }
    resumed = id != 0;
    if (resumed) {
      if (const std::string damage = QuickCheck(db_); !damage.empty())
        throw DatabaseError("the database \"" + path_ + "\" is damaged (SQLite's quick check: " + damage +
                            "); it cannot be resumed: move it aside and run the plan again");
      const std::vector<std::string> changes = Changes(id, run);
      if (!changes.empty() && !restart) {
        std::string what;
        // Names the first five changes and counts the others: with seven, the text ends in `and 2
        // more`.
        for (std::size_t i = 0; i < changes.size() && i < 5; ++i) what += (i ? "; " : "") + changes[i];
        if (changes.size() > 5) what += "; and " + std::to_string(changes.size() - 5) + " more";
        throw InputsChanged("the run recorded in \"" + path_ + "\" cannot be resumed, its inputs have changed: " +
                            what + ". Its stands would not be projected alike: run again with --restart to "
                            "project every stand anew under a new run id");
      }
      if (restart) {
        std::int64_t next = id + 1;
        {
          // Asked before the old run is deleted. If runs 1 to 3 exist and 3 is restarted, the new
          // one gets 4; asked afterwards, the answer would be 3 again.
          Statement q{Prepare("SELECT max(run_id) + 1 FROM runs")};
          if (sqlite3_step(q.s) == SQLITE_ROW) next = sqlite3_column_int64(q.s, 0);
        }
        // The deletion has to come before the insert, because both rows have the same plan digest
        // and shard, which must be unique. A failure in between is rolled back and leaves the old
        // run in place.
        DeleteRun(id);
        id = InsertRun(run, next);
        resumed = false;
      } else {
        // A pattern may match more stands than when the run began.
        Statement up{Prepare("UPDATE runs SET stands_total = ? WHERE run_id = ?")};
        sqlite3_bind_int(up.s, 1, run.total);
        sqlite3_bind_int64(up.s, 2, id);
        if (sqlite3_step(up.s) != SQLITE_DONE) throw Failure();
      }
    } else {
      id = InsertRun(run, 0);
    }
    Exec("COMMIT");
    return id;
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Lists in words what differs between the recorded inputs and the present ones; an empty list
// means the run can go on. Only stands already recorded are compared, so a new stand in the plan,
// or a change to one not yet recorded, is no obstacle.
std::vector<std::string> ResultsDatabase::Changes(std::int64_t runId, const RunRecord& run) {
  std::vector<std::string> changes;
  const char* kEarlier = "it was recorded by an earlier VANDO, without the digests of its inputs";
  {
    Statement q{Prepare("SELECT runopt_digest, econ_digest, species_digest, options, program_version "
                        "FROM runs WHERE run_id = ?")};
    sqlite3_bind_int64(q.s, 1, runId);
    if (sqlite3_step(q.s) != SQLITE_ROW) throw Failure();
    // Without this digest the others cannot be compared either, so the list consists of this one
    // reason.
    if (sqlite3_column_type(q.s, 0) == SQLITE_NULL) return {kEarlier};
    // The entries have to be in the order of the SELECT's columns, because the loop pairs them by
    // index.
    const std::pair<const std::string*, const char*> now[] = {
        {&run.inputs.runOptions, "RUNOPT.DEF has changed"}, {&run.inputs.econ, "ECON.DEF has changed"},
        {&run.inputs.speciesTable, "the species table (or its names table) has changed"},
        {&run.options, "the run options have changed"}, {&run.version, "the program version has changed"}};
    for (int i = 0; i < 5; ++i) {
      const unsigned char* t = sqlite3_column_text(q.s, i);
      if (*now[i].first != (t ? reinterpret_cast<const char*>(t) : ""))
        changes.push_back(now[i].second);
    }
  }
  Statement q{Prepare("SELECT stand_key, input_digest FROM stands WHERE run_id = ? ORDER BY stand_key")};
  sqlite3_bind_int64(q.s, 1, runId);
  while (sqlite3_step(q.s) == SQLITE_ROW) {
    const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
    const unsigned char* d = sqlite3_column_text(q.s, 1);
    // An empty digest means that the plan no longer has the stand.
    const std::string now = run.inputs.DigestOf(key);
    if (now.empty())
      changes.push_back("the stand " + key + " is no longer in the plan");
    else if (!d)
      changes.push_back("the stand " + key + ": " + kEarlier);
    else if (now != reinterpret_cast<const char*>(d))
      changes.push_back("the tree list of the stand " + key + " has changed");
  }
  return changes;
}

// Also removes the row in runs, which OurTables() includes; the tract tables are added by hand. It
// has no transaction of its own and relies on the one BeginRun holds.
void ResultsDatabase::DeleteRun(std::int64_t runId) {
  std::vector<std::string> tables = OurTables();
  for (const CsvTable& t : TractTables()) tables.push_back(TableName(t.file));
  for (const std::string& t : tables) {
    Statement del{Prepare("DELETE FROM " + t + " WHERE run_id = ?")};
    sqlite3_bind_int64(del.s, 1, runId);
    if (sqlite3_step(del.s) != SQLITE_DONE) throw Failure();
  }
}

// `runId` 0: the next free one.
std::int64_t ResultsDatabase::InsertRun(const RunRecord& run, std::int64_t runId) {
  // Both counts start at 0 and not at NULL, because CommitImages adds to them and NULL plus a
  // number stays NULL.
  Statement ins{Prepare(
      "INSERT INTO runs (run_id, plan_text, plan_digest, program_version, options, shard, started, "
      "finished, stands_total, stands_ok, stands_failed, plan_file, runopt_digest, econ_digest, "
      "species_digest) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, 0, 0, ?, ?, ?, ?)")};
  // Left unbound, the parameter is NULL, and SQLite then assigns the next id to an INTEGER PRIMARY
  // KEY.
  if (runId) sqlite3_bind_int64(ins.s, 1, runId);
  const std::string digest = PlanDigest(run.planText), now = NowUtc();
  const std::string* texts[] = {&run.planText, &digest, &run.version, &run.options, &run.shard, &now};
  // Fills parameters 2 to 7. `finished` is a literal NULL and takes no number, so the total is
  // parameter 8 and the four inputs below are 9 to 12.
  for (int i = 0; i < 6; ++i) sqlite3_bind_text(ins.s, i + 2, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(ins.s, 8, run.total);
  const std::string* inputs[] = {&run.planFile, &run.inputs.runOptions, &run.inputs.econ,
                                 &run.inputs.speciesTable};
  for (int i = 0; i < 4; ++i) sqlite3_bind_text(ins.s, i + 9, inputs[i]->c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(ins.s) != SQLITE_DONE) throw Failure();
  return sqlite3_last_insert_rowid(db_);
}

// Failed stands are in the map too, with false, so a caller can tell them from stands that have
// not been recorded.
std::map<std::string, bool> ResultsDatabase::DoneStands(std::int64_t runId) {
  Statement q{Prepare("SELECT stand_key, outcome FROM stands WHERE run_id = ?")};
  sqlite3_bind_int64(q.s, 1, runId);
  std::map<std::string, bool> done;
  while (sqlite3_step(q.s) == SQLITE_ROW)
    done[reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0))] =
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1))) == "ok";
  return done;
}

// Writes a table's rows through two prepared statements, one for kBatch rows and one for a single
// row. They are made at the first use of a file name and kept in inserts_ until the destructor.
void ResultsDatabase::InsertRows(std::int64_t runId, const std::string& key,
                                 const StandRows::Table& t) {
  auto [it, fresh] = inserts_.try_emplace(t.file);
  Insert& ins = it->second;
  if (fresh) {
    const CsvRow* header = HeaderOf(t.file);
    if (!header) {
      // A leftover entry without statements would look ready for use at the next call.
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
    // The statement has kBatch * (columns + 2) parameters, which must stay within SQLite's limit
    // if kBatch or a header grows.
    for (int k = 1; k < kBatch; ++k) many += ", " + values;
    ins.batch = Prepare(many);
  }
  StandRows::Table typed;
  const StandRows::Table* use = &t;
  if (t.cells.size() != t.rows.size() * ins.columns) {  // not typed by a worker
    // TypeCells works on a whole StandRows, so the table is copied into a temporary one. The typed
    // copy lives until the function ends, as the bindings below point into it.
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
    // Parameters count from 1. With 3 columns the width is 5, so slot 2 starts at base 10: the run
    // id is parameter 11, the key 12 and the first column 13.
    const int base = static_cast<int>(slot * width);
    sqlite3_bind_int64(s, base + 1, runId);
    // SQLITE_STATIC saves a copy, but the key and the fields must then stay where they are until
    // the statement has run.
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
      throw Failure();
    sqlite3_reset(s);
  };
  const std::size_t n = use->rows.size();
  std::size_t row = 0;
  // With 2 * kBatch + 3 rows, this loop runs twice and the next one inserts the remaining three
  // singly.
  for (; row + kBatch <= n; row += kBatch) {
    for (int k = 0; k < kBatch; ++k) bind(ins.batch, row + k, static_cast<std::size_t>(k));
    step(ins.batch);
  }
  for (; row < n; ++row) {
    bind(ins.one, row, 0);
    step(ins.one);
  }
  // The statements outlive this call but the bound texts may not, so no pointer to them is left
  // behind.
  sqlite3_clear_bindings(ins.batch);
  sqlite3_clear_bindings(ins.one);
}

void ResultsDatabase::Commit(std::int64_t runId, const StandRows& s) { Commit(runId, {&s}); }

// Inserts the stands and brings the run's counts up to date in one transaction, so an error in one
// stand takes back all of them.
void ResultsDatabase::Commit(std::int64_t runId, const std::vector<const StandRows*>& stands) {
  Exec("BEGIN IMMEDIATE");
  try {
    for (const StandRows* s : stands) InsertStand(runId, *s);
    Statement up{Prepare(kRecountStands)};
    sqlite3_bind_int64(up.s, 1, runId);
    if (sqlite3_step(up.s) != SQLITE_DONE)
      throw Failure();
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  Exec("COMMIT");
}

// Needs a transaction opened by the caller, as Add and Commit do. The row in stands goes in last,
// so a duplicate stand shows only after its other rows are in, and the caller's rollback has to
// remove those.
void ResultsDatabase::InsertStand(std::int64_t runId, const StandRows& s) {
  for (const StandRows::Table& t : s.tables) InsertRows(runId, s.key, t);
  {
    Statement ins{Prepare("INSERT INTO management_log VALUES (?, ?, ?, ?, ?)")};
    for (const StandRows::LogEntry& e : s.log) {
      // A statement that has run must be reset before it is bound again; on a fresh one this does
      // nothing.
      sqlite3_reset(ins.s);
      sqlite3_bind_int64(ins.s, 1, runId);
      sqlite3_bind_text(ins.s, 2, s.key.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(ins.s, 3, e.year);
      sqlite3_bind_int(ins.s, 4, e.entry);
      sqlite3_bind_text(ins.s, 5, e.description.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(ins.s) != SQLITE_DONE)
        throw Failure();
    }
  }
  Statement st{Prepare(
      "INSERT INTO stands (run_id, stand_key, source_file, property, stand, outcome, message, seconds, "
      "input_digest, table_rows, acres, groups) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")};
  sqlite3_bind_int64(st.s, 1, runId);
  const std::string outcome = s.ok ? "ok" : "failed";
  const std::string* texts[] = {&s.key, &s.sourceFile, &s.property, &s.stand, &outcome, &s.message};
  for (int i = 0; i < 6; ++i) sqlite3_bind_text(st.s, i + 2, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_double(st.s, 8, s.seconds);
  const std::string rows = TableRows(s);
  sqlite3_bind_text(st.s, 9, s.inputDigest.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st.s, 10, rows.c_str(), -1, SQLITE_TRANSIENT);
  // Parameters left unbound are stored as NULL, so unknown acres stay distinct from 0.
  if (s.acres) sqlite3_bind_double(st.s, 11, *s.acres);
  if (!s.groups.empty()) sqlite3_bind_text(st.s, 12, s.groups.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE) {
    const std::string what = "database \"" + path_ + "\": " + sqlite3_errmsg(db_);
    if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) throw StandRecordedTwice(what);
    throw DatabaseError(what);
  }
}

// Counts from the table and not from this session, so failures recorded before a resume are
// included.
int ResultsDatabase::FailedStands(std::int64_t runId) {
  Statement q{Prepare("SELECT count(*) FROM stands WHERE run_id = ? AND outcome = 'failed'")};
  sqlite3_bind_int64(q.s, 1, runId);
  return sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
}

// The tract tables, the indexes and the finishing time are committed together, so a run with
// `finished` set also has the other two.
void ResultsDatabase::FinishRun(std::int64_t runId) {
  Exec("BEGIN IMMEDIATE");
  try {
    // The tract's sums read whole tables, which no index helps.
    WriteTractTables(db_, runId);
    CreateResultIndexes(db_);
    Statement up{Prepare("UPDATE runs SET finished = ? WHERE run_id = ?")};
    const std::string now = NowUtc();
    sqlite3_bind_text(up.s, 1, now.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(up.s, 2, runId);
    if (sqlite3_step(up.s) != SQLITE_DONE) throw Failure();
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
  // The loop also ends on an error. The exception keeps a shortened table from passing as
  // complete, though the lines already written stay in `out`.
  if (rc != SQLITE_DONE) throw Failure();
  return rows;
}

}  // namespace vando
