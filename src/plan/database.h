// The results database of a plan run (SQLite).
//
// Decisions the other commands (vando merge) and the README rely on:
// - One table per CSV file, named as the file in lower case without ".CSV"
//   (conditions, volumes, summary, cashflow, npvprofile, performance,
//   sensitivity, risk). Its columns are run_id and stand_key, then the CSV
//   file's header as econ/econ_csv.h declares it (CsvTables), so a column added
//   to a CSV file appears in its table. Figures REAL; keys INTEGER or TEXT
//   (ColumnType); an empty CSV field is NULL.
// - management_log(run_id, stand_key, year, entry, description): the log
//   lines as the projection summary shows them.
// - stands(run_id, stand_key, source_file, property, stand, outcome 'ok' or
//   'failed', message, seconds, input_digest, table_rows, acres, groups),
//   UNIQUE(run_id, stand_key). A stand's row is written in the one transaction that writes
//   all its rows: it is the "done?" mark of a resumed run, so a stand is
//   either whole or absent. input_digest is the digest of the tree list it
//   was projected from; table_rows the rows it wrote to each table
//   ("conditions=140 volumes=35 ..."), by which a merge knows a shard whose
//   rows were changed since.
// - runs(run_id INTEGER PRIMARY KEY, plan_text, plan_digest, program_version,
//   options, shard, started, finished, stands_total, stands_ok,
//   stands_failed, plan_file, runopt_digest, econ_digest, species_digest),
//   UNIQUE(plan_digest, shard). The same plan text (its digest) and shard
//   ("K/N", or "" for the whole plan) run again into the same database
//   resumes that run_id, but only while every input the figures depend on
//   (RUNOPT.DEF, ECON.DEF, the species table, each recorded stand's tree
//   list) has the digest recorded; another plan gets a new run_id.
// - A file that holds tables but not ours is never written to.
// - Stands are committed in the order of the sorted stand list whatever the
//   number of jobs, and a killed run has committed a prefix of that list, so
//   every table holds the same rows in the same rowid order for any --jobs
//   and after any resume.
// - Every table but runs has an index on (run_id, stand_key).
// - Write-ahead log with synchronous=NORMAL: a process killed at any moment
//   (SIGKILL too) leaves the last committed stand as the last one. While a
//   run goes on, a connection of its own copies the log into the file
//   (passive checkpoints); the run's own connection, closed last, removes
//   the log.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "econ/econ_csv.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vando {

struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A stand the run has recorded already: another run of the plan writes
// the same database.
struct StandRecordedTwice : DatabaseError {
  using DatabaseError::DatabaseError;
};
// The file holds tables that are not those of vando run.
struct NotOurDatabase : DatabaseError {
  using DatabaseError::DatabaseError;
};
// A run to resume whose inputs are no longer those it began with.
struct InputsChanged : DatabaseError {
  using DatabaseError::DatabaseError;
};

// Sets a run's stands_ok and stands_failed from its stands rows (?1: the run).
inline constexpr const char* kRecountStands =
    "UPDATE runs SET stands_ok = (SELECT count(*) FROM stands WHERE run_id = ?1 AND "
    "outcome = 'ok'), stands_failed = (SELECT count(*) FROM stands WHERE run_id = ?1 AND "
    "outcome = 'failed') WHERE run_id = ?1";

// Everything one stand adds to the database.
struct StandRows {
  // A field as its column stores it.
  struct Cell {
    enum Kind : unsigned char { Null, Integer, Real, Text } kind = Null;
    long long i = 0;
    double d = 0;
  };
  struct Table {
    std::string file;  // "CONDITIONS.CSV"
    std::vector<CsvRow> rows;
    std::vector<Cell> cells;  // row by row, header.size() each; see TypeCells
  };
  struct LogEntry {
    int year = 0;
    int entry = 0;  // 1.. in the order of the management log
    std::string description;
  };
  std::string key;         // tree-list file name or imported stand id
  std::string sourceFile;  // the file read (the cruise file for imported stands)
  std::string inputDigest;  // of the tree list projected (InputDigest)
  // Projected only to write its charts or printer copy, which an earlier
  // run could not: the stand is recorded already, nothing is committed.
  bool outputsOnly = false;
  std::string property, stand;
  std::optional<float> acres;  // of the tract; none when the plan gives none
  std::string groups;          // the plan's groups it is in, blank-separated
  bool ok = false;
  std::string message;     // why it failed; empty when ok
  double seconds = 0;      // projection time
  std::vector<Table> tables;  // in the order the reports wrote them
  std::vector<LogEntry> log;
  std::vector<std::string> charts;       // "Chart written: FOLDER/NAME" per file
  // A chart or printer copy that could not be written, file and reason:
  // the stand's figures stand, the run ends with status 1.
  std::vector<std::string> chartErrors;
};

// The digests of what a run's figures depend on besides the plan text.
struct RunInputs {
  std::string runOptions;    // RUNOPT.DEF ("" when the plan's folder has none)
  std::string econ;          // the ECON.DEF line in force
  std::string speciesTable;  // the species table file, and the names table a plan reads species by
  // Stand key -> the digest of its tree list, for the stands of the run; a
  // stand not in it is asked of `digestOf` when that is set, so that only a
  // resume reads the stands it recorded again (empty: not in the run).
  std::map<std::string, std::string> stands;
  std::function<std::string(const std::string& key)> digestOf;
  std::string DigestOf(const std::string& key) const {
    const auto it = stands.find(key);
    return it != stands.end() ? it->second : digestOf ? digestOf(key) : std::string();
  }
};

struct RunRecord {
  std::string planText;
  std::string version;
  std::string options;  // the run options in force, "A=5 B=10 ..."
  std::string shard;    // "K/N" or ""
  int total = 0;        // stands of the run (of the shard)
  std::string planFile;  // the plan's absolute path, where a merge reads it
  RunInputs inputs;
};

enum class ColumnType { Integer, Real, Text };
// Reads every field of the stand's tables as its column's type, so that
// the workers, not the one writer, parse the numbers.
void TypeCells(StandRows& s);
// The SQL type of a CSV column, by its name: figures are REAL.
ColumnType CsvColumnType(std::string_view column);
// "CONDITIONS.CSV" -> "conditions".
std::string TableName(std::string_view csvFile);
// The tables of a run's stands, keyed by (run_id, stand_key): stands,
// management_log and one per CSV file. Any other table is not ours.
std::vector<std::string> ResultTables();
// The tract's tables of a run, keyed by run_id alone: tract_summary and
// tract_performance, with their columns after run_id. Derived from the
// run's stands, summary and performance rows by WriteTractTables.
const std::vector<CsvTable>& TractTables();
// Writes the run's tract tables afresh from its stands' rows (inside the
// caller's transaction): acre-weighted, over the stands that give acres,
// for the whole tract ("ALL") and each group of stands.
void WriteTractTables(sqlite3* db, std::int64_t runId);
// 16 hexadecimal digits (FNV-1a, 64 bits) of the plan text.
std::string PlanDigest(std::string_view planText);
// The digest of a stand's input as a run records it: of the tree-list file's
// bytes, or of the imported text.
std::string InputDigest(std::string_view treeList);
// "conditions=140 volumes=35 ... management_log=1": the stand's rows in each
// of its tables (every one named, 0 too), as stands.table_rows holds them.
std::string TableRows(const StandRows& s);
// The tables of a run and its stands, our own: runs, then ResultTables.
std::vector<std::string> OurTables();
// Why the open database `db` is not one of ours (tables of something else),
// or empty: a new file or one vando run wrote.
std::string ForeignTables(sqlite3* db);
// What is wrong by SQLite's quick check, or empty.
std::string QuickCheck(sqlite3* db);

// A database image of whole stands' rows (sqlite3_serialize), built by a
// worker and copied by the writer.
struct StandImage {
  unsigned char* data = nullptr;  // sqlite3_malloc'ed, owned
  long long size = 0;
  StandImage() = default;
  StandImage(StandImage&& o) noexcept : data(o.data), size(o.size) { o.data = nullptr; }
  StandImage& operator=(StandImage&& o) noexcept;
  ~StandImage();
};

// Creates the indexes on (run_id, stand_key) of the stands' tables. A run
// makes them when it finishes: without them the writer copies a block's
// records as they are, with them SQLite would form every row anew.
void CreateResultIndexes(sqlite3* db);

class ResultsDatabase {
 public:
  // Opens or creates the file and its tables; DatabaseError on failure.
  explicit ResultsDatabase(const std::string& path);
  // A block of a worker's: the same tables in memory, without indexes.
  struct InMemory {};
  explicit ResultsDatabase(InMemory);
  ~ResultsDatabase();
  ResultsDatabase(const ResultsDatabase&) = delete;
  ResultsDatabase& operator=(const ResultsDatabase&) = delete;

  // The run of this plan and shard: the one recorded before (resumed) or a
  // new one. A run recorded before whose inputs differ from `run.inputs`
  // throws InputsChanged naming them, unless `restart`: then its rows are
  // deleted and the run begins again under a new run_id. A database to
  // resume that SQLite's quick check finds damaged is refused.
  std::int64_t BeginRun(const RunRecord& run, bool& resumed, bool restart = false);
  // Stand keys the run has recorded: true for ok, false for failed.
  std::map<std::string, bool> DoneStands(std::int64_t runId);
  // All of one stand's rows and its stands row in one transaction.
  void Commit(std::int64_t runId, const StandRows& s);
  // The same for several whole stands in one transaction, in this order.
  void Commit(std::int64_t runId, const std::vector<const StandRows*>& stands);
  void FinishRun(std::int64_t runId);
  // From here on the write-ahead log is copied into the file while the run
  // goes on, on a connection and a thread of their own, so that the commits
  // and the close at the end have little of it left to copy.
  void CheckpointAlongside();
  // A block: the rows of whole stands added one by one (in memory), then
  // taken as an image, after which the block is empty again.
  void Add(std::int64_t runId, const StandRows& s);
  StandImage TakeImage();
  // The writer: a block's image copied into the tables, record by record as
  // it is, with the stands' rows, in one transaction.
  void CommitImage(std::int64_t runId, StandImage image);
  // Consecutive blocks' images (at most kImagesPerCommit) in one
  // transaction, in this order: a writer behind its workers commits less often.
  void CommitImages(std::int64_t runId, std::vector<StandImage> images);
  static constexpr std::size_t kImagesPerCommit = 8;
  // Stands of the run recorded as failed.
  int FailedStands(std::int64_t runId);
  // The run's rows of one CSV file's table as that file holds them: the
  // header, then the rows in rowid order, CR LF. Figures (REAL) in the
  // spreadsheet figures' shortest form, the text the CSV file carried.
  // The number of rows written.
  // With `withKey` every row starts with the stand key.
  std::size_t WriteCsv(std::int64_t runId, const CsvTable& t, std::ostream& out, bool withKey = false);

 private:
  void Exec(const std::string& sql);
  sqlite3_stmt* Prepare(const std::string& sql);
  DatabaseError Failure() const;
  void Open();
  void CreateSchema();
  void AddMissingColumns();
  // What differs between the recorded run and `run`, one phrase each.
  std::vector<std::string> Changes(std::int64_t runId, const RunRecord& run);
  void DeleteRun(std::int64_t runId);
  std::int64_t InsertRun(const RunRecord& run, std::int64_t runId);
  void InsertStand(std::int64_t runId, const StandRows& s);
  void InsertRows(std::int64_t runId, const std::string& key, const StandRows::Table& t);
  sqlite3* db_ = nullptr;
  std::string path_;
  class Checkpointer;
  std::unique_ptr<Checkpointer> checkpointer_;
  // The insert of each CSV file's table, prepared once, and its column types.
  struct Insert {
    sqlite3_stmt* one = nullptr;    // one row
    sqlite3_stmt* batch = nullptr;  // kBatch rows
    std::size_t columns = 0;
  };
  std::map<std::string, Insert> inserts_;
  bool inBlock_ = false;       // a block's transaction is open
  std::size_t attached_ = 0;  // schemas images are copied from, stand_block0...
  static constexpr int kBatch = 32;
};

}  // namespace vando
