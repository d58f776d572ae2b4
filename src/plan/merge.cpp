/*
 * Merges the databases that shards of one plan's run wrote into a single database holding the
 * whole plan's run. MergeCommand parses the command line and calls MergeShards, which opens the
 * inputs read-only and puts their runs through a chain of checks before the output is opened for
 * writing. The checks pass on two shared structures: the vector of ShardRun and a map from stand
 * key to the ShardRun holding it, whose pointers lead into that vector, so it must not grow once
 * the map is built. A Refusal means the inputs or the output do not fit, a DatabaseError that
 * SQLite failed, and each becomes its own exit status. The writing is one transaction, rolled back
 * on an exception.
 */
#include "plan/merge.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "plan/database.h"
#include "plan/run.h"
#include "plan/stand_job.h"

namespace vando {
namespace fs = std::filesystem;
namespace {

// Inputs or OUT that cannot be merged: nothing is written.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// For messages; the text is the same as Quoted gives, but that one is for SQL.
std::string Named(const std::string& path) { return "\"" + path + "\""; }
// An SQL identifier in double quotes, so that a table or column name that is also an SQL keyword
// still parses.
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// One connection; every failure names the file.
class Connection {
 public:
  // SQLITE_OPEN_CREATE is not among the flags, so a missing file is an error here. WriteMerged
  // therefore lets ResultsDatabase make the output file before it opens its own connection.
  Connection(const std::string& path, bool readOnly) : path_(path) {
    // One thread: SQLite's own locks would only cost.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // SQLite hands back a handle even when the open fails, except when it has no memory for one.
      // The message belongs to that handle, so it is copied before the close.
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw DatabaseError("cannot open the database " + Named(path) + ": " + why);
    }
    // Waits up to 10000 ms for another process's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 10000);
  }
  ~Connection() { sqlite3_close(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      // The message is SQLite's allocation: it is copied into a string first, then freed with
      // sqlite3_free.
      const std::string why = err ? err : sqlite3_errmsg(db_);
      sqlite3_free(err);
      throw Failure(why);
    }
  }
  DatabaseError Failure(const std::string& why) const {
    return DatabaseError("database " + Named(path_) + ": " + why);
  }
  DatabaseError Failure() const { return Failure(sqlite3_errmsg(db_)); }
  sqlite3* get() const { return db_; }
  const std::string& path() const { return path_; }

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
};

// A prepared statement, finalized on destruction. It keeps a reference to its Connection, which
// must outlive it: sqlite3_close refuses to close a connection that still has statements.
class Statement {
 public:
  Statement(Connection& c, const std::string& sql) : c_(c) {
    // On failure SQLite leaves the statement null, so nothing leaks although the destructor does
    // not run for a constructor that throws.
    if (sqlite3_prepare_v2(c.get(), sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) throw c.Failure();
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // True while there is a row.
  bool Step() {
    // An INSERT, UPDATE or DELETE runs to its end in one call and returns false. Any result other
    // than a row or the end throws, so callers that ignore the return value still notice a failed
    // write.
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw c_.Failure();
    return false;
  }
  // Needed before a statement that has been stepped is bound again, since SQLite rejects a bind on
  // one still in progress. The earlier bindings stay until they are replaced.
  void Reset() { sqlite3_reset(s_); }
  void Bind(int i, std::int64_t v) { sqlite3_bind_int64(s_, i, v); }
  void Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be bound. Parameters
    // count from 1, while the columns of Text, IsNull and Int count from 0.
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  // NULL comes back as an empty string; where the two differ in meaning, ask IsNull as well.
  std::string Text(int i) const {
    const unsigned char* t = sqlite3_column_text(s_, i);
    return t ? reinterpret_cast<const char*>(t) : "";
  }
  bool IsNull(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }
  std::int64_t Int(int i) const { return sqlite3_column_int64(s_, i); }
  sqlite3_stmt* get() const { return s_; }

 private:
  Connection& c_;
  sqlite3_stmt* s_ = nullptr;
};

// One shard's run as its database records it.
struct ShardRun {
  std::size_t input = 0;  // index of its database among the inputs
  std::int64_t runId = 0;
  std::string planText, digest, version, options, shard, started, finished;
  std::string planFile, runOptions, econ, speciesTable;  // the inputs' digests
  // Set when the finished column is NULL.
  bool unfinished = false;
  // The parsed shard, K of N; a run of the whole plan counts as 1 of 1, so the checks need no
  // special case for it.
  int k = 1, n = 1;
  std::int64_t total = 0;
};

std::string ShardName(const ShardRun& r) {
  return r.shard.empty() ? "the whole plan" : "shard " + r.shard;
}

// A run's shard: "" is the whole plan, 1/1.
bool RunShard(const std::string& s, int& k, int& n) {
  if (s.empty()) {
    k = n = 1;
    return true;
  }
  return ParseShard(s, k, n);
}

bool HasTable(Connection& c, const std::string& name) {
  Statement q(c, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  q.Bind(1, name);
  return q.Step();
}

// Reads every run of one input, in run_id order. The tables and the table_rows column are looked
// up before the runs are selected, so that a foreign or older file gets a refusal that says so
// rather than an SQL error about a missing name.
std::vector<ShardRun> ReadRuns(Connection& c, std::size_t input) {
  if (!HasTable(c, "runs")) throw Refusal(Named(c.path()) + " is not a results database of vando run.");
  for (const std::string& t : OurTables())
    if (!HasTable(c, t))
      throw Refusal(Named(c.path()) + " has no table " + t + ": it is not a whole results database of vando run.");
  {
    // The one column table_rows stands for the whole newer layout: without it CheckRows would have
    // nothing to compare the tables with. The block ends the statement before the next is
    // prepared.
    Statement cols(c, "SELECT count(*) FROM pragma_table_info('stands') WHERE name = 'table_rows'");
    if (!cols.Step() || cols.Int(0) == 0)
      throw Refusal(Named(c.path()) + " was written by an earlier VANDO, without the digests of its inputs"
                    " and the rows of its stands: run its shard again with --restart, then merge.");
  }
  Statement q(c,
              "SELECT run_id, plan_text, plan_digest, program_version, options, shard, started, "
              "finished, stands_total, plan_file, runopt_digest, econ_digest, species_digest "
              "FROM runs ORDER BY run_id");
  std::vector<ShardRun> runs;
  while (q.Step()) {
    ShardRun r;
    r.input = input;
    r.runId = q.Int(0);
    r.planText = q.Text(1);
    r.digest = q.Text(2);
    r.version = q.Text(3);
    r.options = q.Text(4);
    r.shard = q.Text(5);
    r.started = q.Text(6);
    // Text(7) alone would give an empty string for NULL, so the unfinished state is taken from
    // IsNull.
    r.unfinished = q.IsNull(7);
    r.finished = q.Text(7);
    r.total = q.Int(8);
    r.planFile = q.Text(9);
    r.runOptions = q.Text(10);
    r.econ = q.Text(11);
    r.speciesTable = q.Text(12);
    if (!RunShard(r.shard, r.k, r.n))
      throw Refusal(Named(c.path()) + " holds a run of the shard \"" + r.shard +
                    "\", which is not K/N.");
    runs.push_back(std::move(r));
  }
  if (runs.empty()) throw Refusal(Named(c.path()) + " holds no run.");
  return runs;
}

// One plan, one program, one set of options; the shards 1/N..N/N each once
// and finished.
void CheckShards(const std::vector<ShardRun>& runs, const std::vector<std::string>& inputs) {
  // Every run is compared with the first one only; as the tests are for equality, runs that all
  // match the first also match each other. One input may hold several runs, and each is checked by
  // itself.
  const ShardRun& a = runs.front();
  const std::string at = Named(inputs[a.input]);
  for (const ShardRun& r : runs) {
    const std::string here = Named(inputs[r.input]);
    // The text is compared besides the digest because two different texts could share a 64-bit
    // digest.
    if (r.digest != a.digest || r.planText != a.planText)
      throw Refusal(here + " holds a run of another plan than " + at +
                    " (plan digest " + r.digest + ", not " + a.digest + ").");
    if (r.version != a.version)
      throw Refusal(here + " was written by " + r.version + ", " + at + " by " + a.version + ".");
    if (r.options != a.options)
      throw Refusal(here + " ran with the options \"" + r.options + "\", " + at + " with \"" +
                    a.options + "\".");
    // Pairs of a ShardRun member and its name for the message. From here to the end of the loop
    // body this array hides the parameter of the same name, which is why the file's name is taken
    // above.
    const std::pair<const std::string ShardRun::*, const char*> inputs[] = {
        {&ShardRun::runOptions, "RUNOPT.DEF"}, {&ShardRun::econ, "ECON.DEF"},
        {&ShardRun::speciesTable, "species table"}};
    for (const auto& [field, name] : inputs)
      if (r.*field != a.*field)
        throw Refusal(here + " ran with another " + name + " than " + at + ".");
    // Shard 1/2 and shard 2/3 would both have a valid K, but they cut the plan differently, so
    // stands could be doubled or left out.
    if (r.n != a.n)
      throw Refusal(here + " holds " + ShardName(r) + ", " + at + " " + ShardName(a) +
                    ": shards of different splits of the plan.");
    if (r.unfinished)
      throw Refusal(ShardName(r) + " in " + here +
                    " has not finished: run it again to complete it, then merge.");
  }
  std::map<int, const ShardRun*> byShard;  // a map: N is the file's word, however large
  for (const ShardRun& r : runs) {
    // emplace leaves an entry already there alone, so on a duplicate the iterator leads to the run
    // that came first and the message can name both files.
    auto [it, added] = byShard.emplace(r.k, &r);
    if (!added)
      throw Refusal(ShardName(r) + " is in both " + Named(inputs[it->second->input]) + " and " +
                    Named(inputs[r.input]) + ".");
  }
  // Walks the sorted keys as long as they run 1, 2, 3 without a gap, and ends on the first K not
  // given. With shards 1, 2 and 4 of 4, k stops at 3 and "shard 3/4" is reported; with all four it
  // reaches 5, which is past N.
  int k = 1;
  for (auto it = byShard.begin(); it != byShard.end() && it->first == k; ++it) ++k;
  if (k <= a.n)
    throw Refusal("shard " + std::to_string(k) + "/" + std::to_string(a.n) +
                  " is missing: give every shard of the run.");
}

// Stand key -> the shard run holding it. A stand in two shards is refused,
// and so is a shard short of its stands (its failed stands deleted to be
// tried again, say, but not run since).
std::map<std::string, const ShardRun*> StandsOf(
    const std::vector<ShardRun>& runs, const std::vector<std::unique_ptr<Connection>>& dbs) {
  std::map<std::string, const ShardRun*> stands;
  for (const ShardRun& r : runs) {
    Connection& c = *dbs[r.input];
    Statement q(c, "SELECT stand_key FROM stands WHERE run_id = ?");
    q.Bind(1, r.runId);
    std::int64_t held = 0;
    while (q.Step()) {
      // The map keeps the address of the run in the caller's vector, so `runs` must outlive the
      // map and not be resized. CopyTable later uses the pointer to find the database and run_id
      // of each stand.
      auto [it, added] = stands.emplace(q.Text(0), &r);
      if (!added)
        throw Refusal("the stand \"" + it->first + "\" is in both " + ShardName(*it->second) +
                      " (" + Named(dbs[it->second->input]->path()) + ") and " + ShardName(r) +
                      " (" + Named(c.path()) + ").");
      ++held;
    }
    // stands_total was recorded for the shard, so a count of rows that differs in either direction
    // is refused. A failed stand has a row too and counts as held.
    if (held != r.total)
      throw Refusal(ShardName(r) + " in " + Named(c.path()) + " holds " + std::to_string(held) +
                    " of its " + std::to_string(r.total) +
                    " stands: run it again to complete it, then merge.");
  }
  return stands;
}

// Each stand's rows in every table as its shard recorded them: a shard
// whose tables were changed after its run (rows deleted or doubled, a key
// renamed) is refused, naming the stand and the table.
void CheckRows(const std::vector<ShardRun>& runs, const std::vector<std::unique_ptr<Connection>>& dbs) {
  for (const ShardRun& r : runs) {
    Connection& c = *dbs[r.input];
    const std::string where = ShardName(r) + " in " + Named(c.path());
    const std::string again = ": it was changed after its run; run it again with --restart, then merge.";
    // Built from the stands rows first, then compared with a count per stand in each table. The
    // entry "stands" also serves as the set of stand keys the shard knows.
    std::map<std::string, std::map<std::string, std::int64_t>> recorded;  // table -> stand -> rows
    Statement q(c, "SELECT stand_key, table_rows FROM stands WHERE run_id = ?");
    q.Bind(1, r.runId);
    while (q.Step()) {
      std::map<std::string, std::int64_t>& of = recorded["stands"];
      of[q.Text(0)] = 1;
      const std::string text = q.Text(1);
      for (std::size_t at = 0; at < text.size();) {
        // With "conditions=140 volumes=35" the first blank is at 14, giving "conditions=140" and
        // then `at` = 15. No further blank is found, so min cuts the second item at the size, 25,
        // and `at` = 26 ends the loop. An item without "=" is skipped.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string item = text.substr(at, end - at);
        const std::size_t eq = item.find('=');
        if (eq != std::string::npos) recorded[item.substr(0, eq)][q.Text(0)] = std::atoll(item.c_str() + eq + 1);
        at = end + 1;
      }
    }
    for (const std::string& t : OurTables()) {
      if (t == "runs") continue;
      // A copy, because entries are struck off as their rows are found. A table that table_rows
      // does not name yields an empty map, so any row in it for a recorded stand is a mismatch
      // with 0.
      std::map<std::string, std::int64_t> want = recorded[t];
      Statement n(c, "SELECT stand_key, count(*) FROM " + Quoted(t) + " WHERE run_id = ? GROUP BY stand_key");
      n.Bind(1, r.runId);
      while (n.Step()) {
        const std::string key = n.Text(0);
        const auto it = want.find(key);
        // A stand that is recorded but has no count for this table falls through to the comparison
        // with 0; only a key absent from the stands table is reported as unknown.
        if (it == want.end() && !recorded["stands"].count(key))
          throw Refusal(where + ": the table " + t + " holds " + std::to_string(n.Int(1)) +
                        " rows of the stand \"" + key + "\", which the shard does not record" + again);
        const std::int64_t expected = it == want.end() ? 0 : it->second;
        if (n.Int(1) != expected)
          throw Refusal(where + ": the stand \"" + key + "\" recorded " + std::to_string(expected) +
                        " rows of the table " + t + ", which holds " + std::to_string(n.Int(1)) + again);
        if (it != want.end()) want.erase(it);
      }
      // GROUP BY returns no line for a stand without rows, so stands that lost all their rows show
      // up only here, as entries never struck off. A recorded 0 is right and passes.
      for (const auto& [key, rows] : want)
        if (rows != 0)
          throw Refusal(where + ": the stand \"" + key + "\" recorded " + std::to_string(rows) +
                        " rows of the table " + t + ", which holds none" + again);
    }
  }
}

// The plan as it is now against what the shards recorded: its text and
// inputs unchanged, and its stands exactly the shards' stands, each with
// the tree list it was projected from.
void CheckPlan(const std::string& planFile, const std::filesystem::path& data,
               const std::vector<ShardRun>& runs,
               const std::map<std::string, const ShardRun*>& stands,
               const std::vector<std::unique_ptr<Connection>>& dbs) {
  // CheckShards has already shown that all runs agree on plan and inputs, so the first run speaks
  // for all. This must therefore come after it.
  const ShardRun& a = runs.front();
  // The plan's path as the first shard recorded it, unless --plan names another, as when the plan
  // has moved or the shards ran on another machine.
  const std::string file = planFile.empty() ? a.planFile : planFile;
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  if (auto e = ReadPlan(file, plan, sp, dev, data))
    throw Refusal("the plan the shards were run from cannot be read: " + e->What() +
                  (planFile.empty() ? ". Name it where it is now with --plan FILE." : "."));
  const std::string at = "the plan " + Named(file);
  if (PlanDigest(plan.text) != a.digest)
    throw Refusal(at + " has changed since the shards were run (plan digest " + PlanDigest(plan.text) +
                  ", not " + a.digest + ").");
  // Pointers into plan.stands, for the whole plan rather than a shard's part of it, so `plan` must
  // stay unchanged while they are in use.
  std::vector<const PlanStand*> all;
  for (const PlanStand& s : plan.stands) all.push_back(&s);
  const RunInputs now = InputsOf(plan, all);
  const std::pair<const std::string*, const std::string*> inputs[] = {
      {&now.runOptions, &a.runOptions}, {&now.econ, &a.econ}, {&now.speciesTable, &a.speciesTable}};
  const char* names[] = {"RUNOPT.DEF", "ECON.DEF", "the species table (or its names table)"};
  for (int i = 0; i < 3; ++i)
    if (*inputs[i].first != *inputs[i].second)
      throw Refusal(std::string(names[i]) + " of " + at + " has changed since the shards were run.");
  std::map<std::string, std::string> recorded;  // stand -> input digest
  for (const ShardRun& r : runs) {
    Statement q(*dbs[r.input], "SELECT stand_key, input_digest FROM stands WHERE run_id = ?");
    q.Bind(1, r.runId);
    while (q.Step()) recorded[q.Text(0)] = q.Text(1);
  }
  // This loop finds plan stands that no shard holds and tree lists whose digest changed; the loop
  // after it finds shard stands the plan no longer has. Both are needed for the two sets to be
  // equal.
  for (const auto& [key, digest] : now.stands) {
    const auto it = stands.find(key);
    if (it == stands.end())
      throw Refusal("the stand \"" + key + "\" of " + at + " is in no shard: the shards do not cover the plan as it is now.");
    // The key is in `stands`, which was read from the same rows as `recorded`, so the lookup finds
    // an entry and does not add an empty one.
    if (recorded[key] != digest)
      throw Refusal("the tree list of the stand \"" + key + "\" has changed since " + ShardName(*it->second) +
                    " (" + Named(dbs[it->second->input]->path()) + ") projected it.");
  }
  for (const auto& [key, run] : stands)
    if (!now.stands.count(key))
      throw Refusal("the stand \"" + key + "\" of " + ShardName(*run) + " (" + Named(dbs[run->input]->path()) +
                    ") is no longer in " + at + ": the shards do not cover the plan as it is now.");
}

// The run OUT already holds of this plan's whole run (to be replaced), if
// any; any other run in OUT is refused.
std::optional<std::int64_t> RunToReplace(const std::string& out, const ShardRun& plan) {
  std::error_code ec;
  if (!fs::exists(out, ec)) return std::nullopt;
  if (!fs::is_regular_file(out, ec)) throw Refusal(Named(out) + " is not a file.");
  // SQLite treats a file of no bytes as a new database, so it is as good as no file.
  if (fs::file_size(out, ec) == 0) return std::nullopt;
  try {
    Connection c(out, true);
    if (!HasTable(c, "runs")) {
      Statement any(c, "SELECT count(*) FROM sqlite_master");
      if (any.Step() && any.Int(0) == 0) return std::nullopt;
      throw Refusal(Named(out) + " is a database of something else, not of vando run.");
    }
    std::optional<std::int64_t> found;
    Statement q(c, "SELECT run_id, plan_digest, shard FROM runs");
    while (q.Step()) {
      // Every run in OUT must be of this plan and have an empty shard; a single other run is
      // enough to refuse the file, even beside one that could be replaced.
      if (q.Text(1) != plan.digest)
        throw Refusal(Named(out) + " holds a run of another plan (plan digest " + q.Text(1) +
                      "): merge into a new file.");
      if (!q.Text(2).empty())
        throw Refusal(Named(out) + " holds shard " + q.Text(2) +
                      " of this plan: merge into a new file.");
      found = q.Int(0);
    }
    return found;
  } catch (const DatabaseError& e) {
    // A Refusal thrown above passes this handler by, as it is not a DatabaseError. Only SQLite's
    // failures are turned into one, so an unreadable OUT counts as refused, not as a failed merge.
    throw Refusal(Named(out) + " cannot be read as a results database: " + e.what());
  }
}

// The columns of `table` after run_id, as OUT declares them.
std::vector<std::string> ColumnsAfterRunId(Connection& c, const std::string& table) {
  Statement q(c, "SELECT name FROM pragma_table_info(?) WHERE name <> 'run_id' ORDER BY cid");
  q.Bind(1, table);
  std::vector<std::string> columns;
  while (q.Step()) columns.push_back(q.Text(0));
  return columns;
}

// Copies one table's rows of every stand, stand by stand in key order.
void CopyTable(Connection& out, std::int64_t runId, const std::string& table,
               const std::map<std::string, const ShardRun*>& stands,
               const std::vector<std::unique_ptr<Connection>>& dbs) {
  // The one list of names serves both the SELECT and the INSERT, so values are matched by column
  // name even if a shard's table has its columns in another order.
  const std::vector<std::string> columns = ColumnsAfterRunId(out, table);
  std::string list, marks;
  for (const std::string& c : columns) {
    list += ", " + Quoted(c);
    marks += ", ?";
  }
  Statement ins(out, "INSERT INTO " + Quoted(table) + " (run_id" + list + ") VALUES (?" + marks + ")");
  // One SELECT per input database, prepared at the first stand that needs it and reused for the
  // rest, as consecutive stands may come from different shards.
  std::vector<std::unique_ptr<Statement>> reads(dbs.size());
  // The map is sorted by key, and each stand's rows are read in rowid order, so the new rowids
  // follow the stands' order and not the order in which the shards were given.
  for (const auto& [key, run] : stands) {
    std::unique_ptr<Statement>& sel = reads[run->input];
    if (!sel)
      sel = std::make_unique<Statement>(*dbs[run->input], "SELECT " + list.substr(2) + " FROM " +
                                                              Quoted(table) +
                                                              " WHERE run_id = ? AND stand_key = ? "
                                                              "ORDER BY rowid");
    sel->Reset();
    sel->Bind(1, run->runId);
    sel->Bind(2, key);
    while (sel->Step()) {
      ins.Reset();
      ins.Bind(1, runId);
      for (std::size_t i = 0; i < columns.size(); ++i)
        sqlite3_bind_value(ins.get(), static_cast<int>(i) + 2,
                           sqlite3_column_value(sel->get(), static_cast<int>(i)));
      ins.Step();
    }
  }
}

// Deletes a run's rows from the given tables and then its runs row. It opens no transaction
// itself: WriteMerged calls it inside its own, so a later failure brings the old run back.
void RemoveRun(Connection& out, const std::vector<std::string>& tables, std::int64_t runId) {
  for (const std::string& t : tables) {
    Statement del(out, "DELETE FROM " + Quoted(t) + " WHERE run_id = ?");
    del.Bind(1, runId);
    del.Step();
  }
  Statement del(out, "DELETE FROM runs WHERE run_id = ?");
  del.Bind(1, runId);
  del.Step();
}

// The whole plan's runs row, from the shards' (their counts filled in
// after the stands are copied); returns its run_id.
std::int64_t InsertRun(Connection& out, std::optional<std::int64_t> runId,
                       const std::vector<ShardRun>& runs) {
  const ShardRun& a = runs.front();
  std::string started = a.started, finished = a.finished;
  std::int64_t total = 0;
  for (const ShardRun& r : runs) {
    // The merged run spans the earliest start to the latest finish. These are compared as strings,
    // which relies on the timestamps sorting as text in order of time.
    started = std::min(started, r.started);
    finished = std::max(finished, r.finished);
    total += r.total;
  }
  Statement ins(out,
                "INSERT INTO runs (run_id, plan_text, plan_digest, program_version, options, "
                "shard, started, finished, stands_total, stands_ok, stands_failed, plan_file, "
                "runopt_digest, econ_digest, species_digest) "
                "VALUES (?, ?, ?, ?, ?, '', ?, ?, ?, 0, 0, ?, ?, ?, ?)");
  // A replaced run keeps its run_id. A NULL for an INTEGER PRIMARY KEY makes SQLite choose a new
  // one, which is why the id is read back at the end.
  if (runId)
    ins.Bind(1, *runId);
  else
    sqlite3_bind_null(ins.get(), 1);
  const std::string* texts[] = {&a.planText, &a.digest, &a.version, &a.options, &started, &finished};
  // Parameters 2 to 7 are the six texts, 8 is the total and 9 to 12 are the plan file and digests.
  // The shard and the two counts are literals in the statement and take no number, so a column
  // added there shifts these.
  for (int i = 0; i < 6; ++i) ins.Bind(i + 2, *texts[i]);
  ins.Bind(8, total);
  const std::string* inputs[] = {&a.planFile, &a.runOptions, &a.econ, &a.speciesTable};
  for (int i = 0; i < 4; ++i) ins.Bind(i + 9, *inputs[i]);
  ins.Step();
  return sqlite3_last_insert_rowid(out.get());
}

// Writes the merged run into OUT in one transaction.
void WriteMerged(const std::string& path, std::optional<std::int64_t> replace,
                 const std::vector<ShardRun>& runs,
                 const std::map<std::string, const ShardRun*>& stands,
                 const std::vector<std::unique_ptr<Connection>>& dbs) {
  { ResultsDatabase schema(path); }  // the tables exactly as vando run makes them
  // The schema object above has closed its own connection by now, so this one does not compete
  // with it for the lock.
  Connection out(path, false);
  // Takes the write lock at once, so that a lock held by another process shows before any row is
  // deleted or copied.
  out.Exec("BEGIN IMMEDIATE");
  try {
    // Our own tables only: one a user added to OUT is left alone, whatever its columns.
    const std::vector<std::string> tables = ResultTables();
    if (replace) RemoveRun(out, tables, *replace);
    const std::int64_t runId = InsertRun(out, replace, runs);
    for (const std::string& t : tables) CopyTable(out, runId, t, stands, dbs);
    // The tract's tables are the whole plan's, not any one shard's: made afresh.
    WriteTractTables(out.get(), runId);
    // Comes after the copying, so the rows are inserted without upkeep of indexes this call has
    // yet to create.
    CreateResultIndexes(out.get());
    // The runs row was inserted with both counts 0; they can be counted only now that the stands
    // rows are in.
    Statement counts(out, kRecountStands);
    counts.Bind(1, runId);
    counts.Step();
    out.Exec("COMMIT");
  } catch (...) {
    // Calls SQLite directly because Exec would throw on a failed rollback and hide the exception
    // being handled, which is passed on below.
    sqlite3_exec(out.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Also removes the write-ahead log and its shared-memory file. Errors are dropped, including that
// of a file which is not there.
void RemoveDatabase(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix, ec);
}

// Opens every input read-only and reads its runs.
void OpenShards(const std::vector<std::string>& inputs, const std::string& out,
                std::vector<std::unique_ptr<Connection>>& dbs, std::vector<ShardRun>& runs) {
  std::error_code ec;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& in = inputs[i];
    if (!fs::exists(in, ec)) throw Refusal(Named(in) + " does not exist.");
    if (!fs::is_regular_file(in, ec)) throw Refusal(Named(in) + " is not a file.");
    // equivalent compares the files themselves, so an output reached by another path or a link to
    // a shard is recognised too. It needs both files to exist, hence the test before it.
    if (fs::exists(out, ec) && fs::equivalent(in, out, ec))
      throw Refusal(Named(out) + " is one of the shards; merge into a new file.");
    try {
      dbs.push_back(std::make_unique<Connection>(in, true));
      for (ShardRun& r : ReadRuns(*dbs.back(), i)) runs.push_back(std::move(r));
    } catch (const DatabaseError& e) {
      // At this stage an SQLite error means the input is not a usable database, so it becomes a
      // Refusal; the same error in a later check is reported as a failed merge.
      throw Refusal(Named(in) + " cannot be read as a results database: " + e.what());
    }
  }
}

// Counted from the shards' stands rows, for the closing message only; the counts in OUT come from
// kRecountStands.
std::int64_t FailedStands(const std::vector<ShardRun>& runs,
                          const std::vector<std::unique_ptr<Connection>>& dbs) {
  std::int64_t failed = 0;
  for (const ShardRun& r : runs) {
    Statement q(*dbs[r.input], "SELECT count(*) FROM stands WHERE run_id = ? AND outcome = 'failed'");
    q.Bind(1, r.runId);
    if (q.Step()) failed += q.Int(0);
  }
  return failed;
}

}  // namespace

int MergeShards(const std::string& out, const std::vector<std::string>& inputs,
                const std::string& planFile, const std::filesystem::path& data, std::ostream& log,
                std::ostream& err) {
  bool created = false;
  try {
    if (inputs.empty()) throw Refusal("name the output database and at least one shard database.");
    std::vector<std::unique_ptr<Connection>> dbs;
    std::vector<ShardRun> runs;
    OpenShards(inputs, out, dbs, runs);
    CheckShards(runs, inputs);
    const std::map<std::string, const ShardRun*> stands = StandsOf(runs, dbs);
    CheckRows(runs, dbs);
    CheckPlan(planFile, data, runs, stands, dbs);
    const std::optional<std::int64_t> replace = RunToReplace(out, runs.front());
    std::error_code ec;
    // Set just before the writing, after all refusals are past. It stays false for an OUT that was
    // already there, so a failed merge removes only a file this call made.
    created = !fs::exists(out, ec);
    WriteMerged(out, replace, runs, stands, dbs);
    log << "Merged " << runs.size() << " shard(s) of the plan " << runs.front().digest << " into "
        << Named(out) << ": " << stands.size() << " stand(s), " << FailedStands(runs, dbs)
        << " failed" << (replace ? "; the run it held is replaced" : "") << ".\n";
    return kMergeOk;
  } catch (const Refusal& e) {
    // Refusal messages end with their own full stop and DatabaseError messages do not, which is
    // why only the other handler adds one.
    err << "vando merge: " << e.what() << " Nothing was merged.\n";
    return kMergeRefused;
  } catch (const DatabaseError& e) {
    // The connections were closed as the exception left the try block, so the file is no longer in
    // use here when it is removed.
    if (created) RemoveDatabase(out);
    err << "vando merge: " << e.what() << ". Nothing was merged.\n";
    return kMergeFailed;
  }
}

constexpr const char* kMergeUsage =
    "Usage: vando merge OUT.sqlite IN.sqlite... [--plan PLAN.toml]\n"
    "Merges the shard databases of one plan's run (vando run --shard K/N) into\n"
    "OUT.sqlite, which then holds the rows one run of the whole plan writes.\n"
    "Every shard 1/N..N/N must be given, finished and holding all its stands\n"
    "with the rows it recorded; together they must cover the plan's stands as\n"
    "they are now, from the same inputs (the plan is read where the shards\n"
    "recorded it, or from --plan). Shards of different plans or inputs, a shard\n"
    "or stand given twice, and an OUT.sqlite holding another run are refused.\n"
    "OUT.sqlite holding this plan's whole run has it replaced.\n"
    "\n"
    "Exit status (OUT.sqlite is left as it was but for 0):\n"
    "0 merged;\n"
    "1 the merge failed while reading or writing a database (a full disk,\n"
    "  an I/O error, a lock held too long, OUT.sqlite not writable);\n"
    "2 refused: a wrong command line, or inputs or OUT.sqlite that are not\n"
    "  the shards of one run of the plan as it is now (a file that is not a\n"
    "  results database of vando run among them).\n";

int MergeCommand(const std::vector<std::string>& args, const std::filesystem::path& data,
                 std::ostream& out, std::ostream& err) {
  // Help is given only when it is the sole argument; beside others, --help is reported as an
  // unknown option.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kMergeUsage;
    return kMergeOk;
  }
  std::vector<std::string> files;
  std::string planFile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--plan") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        err << "vando merge: --plan needs the plan's file. Try 'vando merge --help'.\n";
        return kMergeRefused;
      }
      // Steps over the file name so that it is not taken for a database. If --plan is repeated,
      // the last one counts.
      planFile = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      err << "vando merge: unknown option '" << a << "'. Try 'vando merge --help'.\n";
      return kMergeRefused;
    } else {
      // Options may stand anywhere between the files, as only the order of the files matters: the
      // first is the output. A lone "-" is taken as a file name.
      files.push_back(a);
    }
  }
  if (files.size() < 2) {
    err << "vando merge: name the output database and the shard databases. "
           "Try 'vando merge --help'.\n";
    return kMergeRefused;
  }
  return MergeShards(files[0], {files.begin() + 1, files.end()}, planFile, data, out, err);
}

}  // namespace vando
