/*
 * Checks the merge command by building small shard databases and comparing what it writes, or how
 * it refuses, with what is expected. A Shard describes one run; Write turns it into a database
 * through Record, which lays out the plan's files, and Stand, which makes up each stand's rows.
 * Merge then runs the command on the files named, and Dump or Query reads the outcome back as text
 * that can be compared. The helpers use relative paths throughout, so a test makes its TestFolder
 * before the first Write. The refusal tests are tables of cases, each starting from fresh files
 * and looking for a piece of the expected message.
 */
#include "plan/merge.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "plan/database.h"
#include "plan/run.h"
#include "stand/test_data.h"
#include "stand/test_folder.h"

namespace vando {
namespace {

// The stands are found by pattern, so a test can add or remove a stand by touching a file in
// stands/ while the plan's text stays the same.
const std::string kPlan = "stands = [\"stands/*\"]\n";

// The plan of the current folder with the species table and a file in
// stands/ for each of these stands (the merge reads only their bytes).
void PlanFiles(const std::vector<std::string>& stands) {
  // A test calls this once for each shard it writes, in one folder. Without the check copy_file
  // would fail the second time, as it does not overwrite by default.
  if (!std::filesystem::exists("ROVOZED.DAT")) std::filesystem::copy_file(kShippedData / "ROVOZED.DAT", "ROVOZED.DAT");
  if (!std::filesystem::exists("plan.toml")) TestFolder::Write("plan.toml", kPlan);
  std::filesystem::create_directories("stands");
  // A file already there is left alone, so a stand that several shards name keeps the same bytes
  // and therefore the same digest.
  for (const std::string& k : stands)
    if (!std::filesystem::exists("stands/" + k)) TestFolder::Write("stands/" + k, "tree list of " + k + "\n");
}

// A stand with rows in two tables, a management log and, for a key
// starting with F, a failure.
StandRows Stand(const std::string& key, double seconds) {
  // The stand's file must exist by now, since its digest is taken from it below; Write sees to
  // that by calling Record first. A failed stand carries only a message: no table rows and no
  // management log.
  StandRows s;
  s.key = key;
  s.sourceFile = key + ".DAT";
  s.property = "PROP " + key;
  s.stand = key;
  s.ok = key[0] != 'F';
  // Taken from the bytes on disk, as the merge compares this digest with the tree list it finds
  // later. A test that rewrites the file after the shard is written gets a mismatch.
  s.inputDigest = InputDigest(TestFolder::Read("stands/" + key));
  s.message = s.ok ? "" : "cannot read " + key;
  s.seconds = seconds;
  if (s.ok) {
    // Every column starts as a figure, and those that need text, an integer or nothing are then
    // overwritten by position. The width comes from the table's own header.
    CsvRow row(CsvTables()[2].header.size(), "1.5");
    row[0] = s.property;
    row[1] = key;
    row[2] = "2020";  // year, age and cycle are INTEGER
    row[3] = "45";
    row[4] = "1";
    row[5] = "AFTER";
    row[7] = "";  // an empty figure is NULL
    s.tables.push_back({"SUMMARY.CSV", {row, row}, {}});
    // The two rows differ only in their year, 2020 and 2030, so rows copied in the wrong order
    // show up in the dump.
    s.tables.back().rows[1][2] = "2030";
    s.tables.push_back({"CONDITIONS.CSV", {CsvRow(CsvTables()[0].header.size(), key)}, {}});
    s.log = {{2020, 1, "THIN " + key}, {2030, 2, "CLEARCUT"}};
  }
  return s;
}

// One run to be written. The shard is K/N, or empty for a run of the whole plan. The defaults
// describe runs that belong together, so a test spoils a set by changing a single field.
struct Shard {
  std::string shard;
  std::vector<std::string> stands;
  bool finish = true;
  std::string plan = kPlan, version = "VANDO 1.0", options = "A=5 B=10";
};

// The run's record as vando run makes it, from the plan of the folder.
RunRecord Record(const Shard& sh) {
  // The stand files have to be there before the plan is read, because its pattern is matched
  // against the folder.
  PlanFiles(sh.stands);
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  EXPECT_FALSE(ReadPlan("plan.toml", plan, sp, dev, ""));
  std::vector<const PlanStand*> all;
  for (const PlanStand& s : plan.stands) all.push_back(&s);
  // The stand count is the shard's own, not the plan's: a shard of BETA and FAILS records 2, which
  // is how one found with a single stand is known to be short. The plan's path is recorded as
  // absolute, so moving the plan away makes it unreadable from there.
  return {sh.plan, sh.version, sh.options, sh.shard, static_cast<int>(sh.stands.size()),
          std::filesystem::absolute("plan.toml").string(), InputsOf(plan, all)};
}

void Write(const std::string& path, const Shard& sh, double seconds = 0.25) {
  ResultsDatabase db(path);
  bool resumed = false;
  // Record runs before the commits and creates the stand files that Stand then reads.
  const std::int64_t id = db.BeginRun(Record(sh), resumed);
  for (const std::string& k : sh.stands) db.Commit(id, Stand(k, seconds));
  if (sh.finish) db.FinishRun(id);
}

// Every table's rows, stands by key and each stand's rows in their order,
// without the columns a merge cannot keep: the times and stands.seconds.
std::string Dump(const std::string& path) {
  // Opened read-only, so a missing output is reported as a failure and not created as an empty
  // database.
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::ostringstream out;
  // Runs one query and hands each row to the callback. A statement that does not prepare fails the
  // test and shows its SQL.
  auto each = [&](const std::string& sql, auto&& row) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(s) == SQLITE_ROW) row(s);
    sqlite3_finalize(s);
  };
  std::vector<std::string> tables;
  each("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
       [&](sqlite3_stmt* s) { tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))); });
  for (const std::string& t : tables) {
    // Tables with a stand_key column are sorted by run, stand and then rowid, so the order in
    // which stands were committed does not matter but the order of rows within a stand does. Such
    // a table must have a run_id column as well, or the query will not prepare.
    bool keyed = false;
    each("SELECT 1 FROM pragma_table_info('" + t + "') WHERE name = 'stand_key'",
         [&](sqlite3_stmt*) { keyed = true; });
    out << "[" << t << "]\n";
    each("SELECT * FROM " + t + (keyed ? " ORDER BY run_id, stand_key, rowid" : " ORDER BY rowid"),
         [&](sqlite3_stmt* s) {
           for (int i = 0; i < sqlite3_column_count(s); ++i) {
             const std::string col = sqlite3_column_name(s, i);
             if (col == "started" || col == "finished" || col == "seconds") continue;
             // The type is read before the text, because sqlite3_column_text may convert the value
             // and the type is undefined after that. Printing it keeps the integer 1 (1:1) apart
             // from the text 1 (3:1), and a NULL (5:NULL) apart from the word NULL (3:NULL).
             const int type = sqlite3_column_type(s, i);
             const unsigned char* v = sqlite3_column_text(s, i);
             out << type << ":" << (v ? reinterpret_cast<const char*>(v) : "NULL") << "|";
           }
           out << "\n";
         });
  }
  sqlite3_close(db);
  return out.str();
}

// Returns the first column of each row, each followed by a semicolon: two rows A and B give
// "A;B;". SQL that does not prepare gives an empty string, so the mistake shows in the caller's
// comparison; finalizing the null statement does nothing.
std::string Query(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  std::string got;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* v = sqlite3_column_text(s, 0);
      got += (v ? reinterpret_cast<const char*>(v) : "NULL") + std::string(";");
    }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return got;
}

// The data folder is passed empty, so the set-up files have to come from the plan's own folder,
// where PlanFiles puts the species table. The text in err is replaced at each call, not added to.
int Merge(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::ostringstream o, e;
  const int status = MergeCommand(args, "", o, e);
  if (err) *err = e.str();
  return status;
}

TEST(Merge, ShardsMergedEqualTheWholeRunRowForRow) {
  TestFolder f;
  const std::vector<std::string> all = {"ALPHA", "BETA", "DELTA", "EPSILON", "FAILS", "GAMMA"};
  // The whole run takes 1.0 seconds a stand and the shards 0.25, a difference Dump leaves out.
  Write("whole.sqlite", {"", all}, 1.0);
  // Stands dealt out of key order, a failed stand and an empty shard.
  Write("s1.sqlite", {"1/4", {"GAMMA", "ALPHA"}});
  Write("s2.sqlite", {"2/4", {"FAILS", "DELTA"}});
  Write("s3.sqlite", {"3/4", {"EPSILON", "BETA"}});
  // A shard without stands still counts towards the split: left out, shard 4/4 would be missing.
  Write("s4.sqlite", {"4/4", {}});
  std::string err;
  ASSERT_EQ(Merge({"out.sqlite", "s3.sqlite", "s1.sqlite", "s4.sqlite", "s2.sqlite"}, &err), 0)
      << err;
  const std::string whole = Dump("whole.sqlite");
  // Shows that the dump really holds rows, since two empty dumps would also compare equal.
  EXPECT_NE(whole.find("[management_log]\n1:1|3:ALPHA|1:2020|1:1|3:THIN ALPHA|"), std::string::npos)
      << whole;
  // Five stands succeed with two summary rows each, hence 10. No died_tpa is counted, because the
  // empty figure was stored as NULL. The types follow, run together: integer, real, text.
  EXPECT_EQ(Query("whole.sqlite", "SELECT count(*) || ' ' || count(died_tpa) || ' ' || typeof(year) "
                                  "|| typeof(live_tpa) || typeof(status) FROM summary"),
            "10 0 integerrealtext;");
  EXPECT_EQ(Dump("out.sqlite"), whole);
  // The rowid order too, stand by stand in key order as one run commits them.
  EXPECT_EQ(Query("out.sqlite", "SELECT stand_key FROM stands ORDER BY rowid"),
            "ALPHA;BETA;DELTA;EPSILON;FAILS;GAMMA;");
  // The totals are summed over the shards: 2 + 2 + 2 + 0 stands, of which FAILS is the one that
  // failed.
  EXPECT_EQ(Query("out.sqlite", "SELECT stands_total || ' ' || stands_ok || ' ' || stands_failed FROM runs"),
            "6 5 1;");
  // The merged run is the whole plan's run: vando run on it finds it done.
  ResultsDatabase db("out.sqlite");
  bool resumed = false;
  const std::int64_t id = db.BeginRun(Record({"", all}), resumed);
  EXPECT_TRUE(resumed);
  // The failed stand is among the six done, so a run resumed on the merged database would not try
  // it again.
  EXPECT_EQ(db.DoneStands(id).size(), all.size());
}

TEST(Merge, AgainIntoItsOwnOutputReplacesTheRunWithTheSameRows) {
  TestFolder f;
  Write("s1.sqlite", {"1/2", {"ALPHA"}});
  Write("s2.sqlite", {"2/2", {"BETA", "FAILS"}});
  ASSERT_EQ(Merge({"out.sqlite", "s1.sqlite", "s2.sqlite"}), 0);
  // A table of one's own beside the run's is left as it is, even one keyed
  // as the run's tables are (which the shards do not hold).
  sqlite3* db = nullptr;
  sqlite3_open("out.sqlite", &db);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE notes (run_id, stand_key, note); "
                         "INSERT INTO notes VALUES (1, 'ALPHA', 'kept')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string first = Dump("out.sqlite");
  // Makes sure the dump covers the added table, or the comparison below would say nothing about
  // it.
  ASSERT_NE(first.find("3:kept|"), std::string::npos);
  std::string err;
  // The shards are named in the other order this time, which must not change the rows. The run ids
  // are in the dump too, so the replacing run has to end up with the same id.
  ASSERT_EQ(Merge({"out.sqlite", "s2.sqlite", "s1.sqlite"}, &err), 0) << err;
  EXPECT_EQ(Dump("out.sqlite"), first);
  EXPECT_EQ(Query("out.sqlite", "SELECT count(*) FROM runs"), "1;");
}

TEST(Merge, RefusesWhatIsNotOneWholeSetOfShardsOfOnePlan) {
  struct Case {
    const char* what;
    std::vector<Shard> shards;  // written to s1.sqlite, s2.sqlite...
    std::vector<std::string> args;
    std::string message;
  };
  Shard other{"2/2", {"BETA"}};
  // Only the recorded text differs; plan.toml in the folder stays as it is, so the refusal comes
  // from comparing the shards with each other.
  other.plan = "stands = [\"OTHER.DAT\"]\n";
  Shard newer{"2/2", {"BETA"}};
  newer.version = "VANDO 1.1";
  Shard options{"2/2", {"BETA"}};
  options.options = "A=5 B=20";
  // The messages name files as they were given on the command line. In the split of two thousand
  // million only the first gap, shard 2, is named, and finding it must not take work or memory in
  // proportion to the split. The shard 3/2 has the form of K/N but is refused because K is greater
  // than N.
  const Case cases[] = {
      {"another plan", {{"1/2", {"ALPHA"}}, other}, {"out.sqlite", "s1.sqlite", "s2.sqlite"},
       "\"s2.sqlite\" holds a run of another plan than \"s1.sqlite\""},
      {"another program", {{"1/2", {"ALPHA"}}, newer}, {"out.sqlite", "s1.sqlite", "s2.sqlite"},
       "\"s2.sqlite\" was written by VANDO 1.1, \"s1.sqlite\" by VANDO 1.0."},
      {"other options", {{"1/2", {"ALPHA"}}, options}, {"out.sqlite", "s1.sqlite", "s2.sqlite"},
       "ran with the options \"A=5 B=20\""},
      {"a shard twice", {{"1/2", {"ALPHA"}}, {"2/2", {"BETA"}}},
       {"out.sqlite", "s1.sqlite", "s2.sqlite", "s1.sqlite"},
       "shard 1/2 is in both \"s1.sqlite\" and \"s1.sqlite\"."},
      {"a shard missing", {{"1/3", {"ALPHA"}}, {"3/3", {"BETA"}}},
       {"out.sqlite", "s1.sqlite", "s2.sqlite"}, "shard 2/3 is missing"},
      {"a split of two thousand million", {{"1/2000000000", {"ALPHA"}}},
       {"out.sqlite", "s1.sqlite"}, "shard 2/2000000000 is missing"},
      {"a shard that is not K/N", {{"3/2", {"ALPHA"}}}, {"out.sqlite", "s1.sqlite"},
       "\"s1.sqlite\" holds a run of the shard \"3/2\", which is not K/N."},
      {"two splits", {{"1/2", {"ALPHA"}}, {"2/3", {"BETA"}}},
       {"out.sqlite", "s1.sqlite", "s2.sqlite"}, "shards of different splits of the plan."},
      {"unfinished", {{"1/2", {"ALPHA"}}, {"2/2", {"BETA"}, false}},
       {"out.sqlite", "s1.sqlite", "s2.sqlite"}, "shard 2/2 in \"s2.sqlite\" has not finished"},
      {"a stand short", {{"1/2", {"ALPHA"}}, {"2/2", {"BETA", "FAILS"}}},
       {"out.sqlite", "s1.sqlite", "s2.sqlite"},
       "shard 2/2 in \"s2.sqlite\" holds 1 of its 2 stands: run it again"},
      {"a stand twice", {{"1/2", {"ALPHA", "BETA"}}, {"2/2", {"BETA"}}},
       {"out.sqlite", "s1.sqlite", "s2.sqlite"},
       "the stand \"BETA\" is in both shard 1/2 (\"s1.sqlite\") and shard 2/2 (\"s2.sqlite\")."},
      {"no such shard", {{"1/1", {"ALPHA"}}}, {"out.sqlite", "nowhere.sqlite"},
       "\"nowhere.sqlite\" does not exist."},
      {"not a database", {{"1/1", {"ALPHA"}}}, {"out.sqlite", "plan.toml"},
       "\"plan.toml\" cannot be read as a results database"},
      {"a database of something else", {{"1/1", {"ALPHA"}}}, {"out.sqlite", "other.sqlite"},
       "\"other.sqlite\" is not a results database of vando run."},
      {"no shard named", {}, {"out.sqlite"}, "name the output database and the shard databases."},
      {"an option", {}, {"--force", "out.sqlite", "s1.sqlite"}, "unknown option '--force'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder f;
    TestFolder::Write("plan.toml", kPlan);
    // A sound SQLite file without the run's tables, unlike plan.toml, which is no database at all.
    sqlite3* o = nullptr;
    sqlite3_open("other.sqlite", &o);
    sqlite3_exec(o, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
    sqlite3_close(o);
    for (std::size_t i = 0; i < c.shards.size(); ++i)
      Write("s" + std::to_string(i + 1) + ".sqlite", c.shards[i]);
    // FAILS has no rows in the other tables, so deleting its stands row leaves nothing behind that
    // would be refused for another reason: 1 stand is left of the 2 recorded.
    if (std::string(c.what) == "a stand short") {  // its failed stand deleted to be tried again
      sqlite3* db = nullptr;
      sqlite3_open("s2.sqlite", &db);
      sqlite3_exec(db, "DELETE FROM stands WHERE outcome = 'failed'", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    std::string err;
    EXPECT_EQ(Merge(c.args, &err), kMergeRefused);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // A refusal must not even leave an empty output file behind.
    EXPECT_FALSE(std::filesystem::exists("out.sqlite"));
  }
}

TEST(Merge, RefusesAnOutputHoldingAnotherRunAndLeavesItAsItWas) {
  TestFolder f;
  Write("s1.sqlite", {"1/2", {"ALPHA"}});
  Write("s2.sqlite", {"2/2", {"BETA"}});
  Shard other{"", {"ALPHA"}};
  other.plan = "stands = [\"OTHER.DAT\"]\n";
  Write("other.sqlite", other);
  // The same shard as s1.sqlite, but in a file used as the output: part of this plan's run is not
  // the whole run, so it may not be replaced.
  Write("part.sqlite", {"1/2", {"ALPHA"}});
  const std::string before = Dump("other.sqlite");
  std::string err;
  EXPECT_EQ(Merge({"other.sqlite", "s1.sqlite", "s2.sqlite"}, &err), kMergeRefused);
  EXPECT_NE(err.find("\"other.sqlite\" holds a run of another plan"), std::string::npos) << err;
  EXPECT_EQ(Dump("other.sqlite"), before);
  EXPECT_EQ(Merge({"part.sqlite", "s2.sqlite", "s1.sqlite"}, &err), kMergeRefused);
  EXPECT_NE(err.find("\"part.sqlite\" holds shard 1/2 of this plan"), std::string::npos) << err;
  EXPECT_EQ(Merge({"s1.sqlite", "s1.sqlite", "s2.sqlite"}, &err), kMergeRefused);
  EXPECT_NE(err.find("\"s1.sqlite\" is one of the shards"), std::string::npos) << err;
  TestFolder::Write("text.sqlite", "not a database\n");
  EXPECT_EQ(Merge({"text.sqlite", "s1.sqlite", "s2.sqlite"}, &err), kMergeRefused);
  EXPECT_NE(err.find("\"text.sqlite\" cannot be read as a results database"), std::string::npos) << err;
  // Opening the file to examine it must not have changed its bytes.
  EXPECT_EQ(TestFolder::Read("text.sqlite"), "not a database\n");
}

// The shards must cover the plan as it is now, from the inputs they were
// run with, and hold the rows they recorded: each case changes one thing
// after two whole shards were written, and the merge names it.
TEST(Merge, RefusesShardsThatDoNotCoverThePlanOrWhoseRowsChanged) {
  struct Case {
    const char* what;
    std::string sql;   // run on s2.sqlite
    // Empty in the cases that change only the database; it is tested before the call, since
    // calling an empty std::function throws.
    std::function<void()> files;  // changes the plan's folder
    std::string message;
  };
  // s2.sqlite holds only BETA, with two summary rows, one conditions row and two log entries, so
  // the SQL needs no WHERE to pick the stand and the counts in the messages follow: 2 summary rows
  // less one leaves 1, one conditions row doubled makes 2. Renaming BETA's file both adds a stand
  // and removes one, and the added one is reported. RUNOPT.DEF was absent when the shards ran, and
  // its appearing counts as a change.
  const Case cases[] = {
      {"a stand file added", "", [] { TestFolder::Write("stands/ZETA", "new\n"); },
       "the stand \"ZETA\" of the plan \"" + std::string("plan.toml") + "\" is in no shard"},
      {"a stand file renamed", "", [] { std::filesystem::rename("stands/BETA", "stands/BETA2"); },
       "is in no shard: the shards do not cover the plan as it is now."},
      {"a stand file removed", "", [] { std::filesystem::remove("stands/BETA"); },
       "the stand \"BETA\" of shard 2/2 (\"s2.sqlite\") is no longer in the plan"},
      {"a tree list changed", "", [] { TestFolder::Write("stands/BETA", "other trees\n"); },
       "the tree list of the stand \"BETA\" has changed since shard 2/2 (\"s2.sqlite\") projected it."},
      {"RUNOPT.DEF added", "", [] { std::filesystem::copy_file(kShippedData / "RUNOPT.DEF", "RUNOPT.DEF"); },
       "RUNOPT.DEF of the plan \"plan.toml\" has changed since the shards were run."},
      {"the plan changed", "", [] { TestFolder::Write("plan.toml", kPlan + "[options]\nC = 2\n"); },
       "the plan \"plan.toml\" has changed since the shards were run"},
      {"half of summary deleted", "DELETE FROM summary WHERE rowid IN (SELECT min(rowid) FROM summary)",
       nullptr, "the stand \"BETA\" recorded 2 rows of the table summary, which holds 1:"},
      {"rows doubled", "INSERT INTO conditions SELECT * FROM conditions", nullptr,
       "recorded 1 rows of the table conditions, which holds 2"},
      {"a stand key renamed in a table", "UPDATE management_log SET stand_key = 'BETX'", nullptr,
       "the table management_log holds 2 rows of the stand \"BETX\", which the shard does not record"},
      {"a stand key renamed in stands", "UPDATE stands SET stand_key = 'BETX'", nullptr,
       "the table management_log holds 2 rows of the stand \"BETA\", which the shard does not record"},
      {"a table dropped", "DROP TABLE summary", nullptr,
       "\"s2.sqlite\" has no table summary: it is not a whole results database of vando run."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder f;
    Write("s1.sqlite", {"1/2", {"ALPHA", "FAILS"}});
    Write("s2.sqlite", {"2/2", {"BETA"}});
    if (!c.sql.empty()) {
      sqlite3* db = nullptr;
      sqlite3_open("s2.sqlite", &db);
      ASSERT_EQ(sqlite3_exec(db, c.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_close(db);
    }
    if (c.files) c.files();
    std::string err;
    // Naming the plan here makes the messages quote "plan.toml"; the path the shards recorded is
    // absolute and differs with each test folder.
    EXPECT_EQ(Merge({"out.sqlite", "s1.sqlite", "s2.sqlite", "--plan", "plan.toml"}, &err), kMergeRefused);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists("out.sqlite"));
  }
}

// The plan is read where the shards recorded it, or where --plan names it.
TEST(Merge, ReadsThePlanWhereTheShardsRecordedItOrFromPlan) {
  TestFolder f;
  Write("s1.sqlite", {"1/1", {"ALPHA"}});
  std::string err;
  ASSERT_EQ(Merge({"out.sqlite", "s1.sqlite"}, &err), kMergeOk) << err;
  std::filesystem::create_directory("moved");
  // The species table and the stands move with the plan, because they are looked for in the plan's
  // folder.
  for (const char* file : {"plan.toml", "ROVOZED.DAT", "stands"}) std::filesystem::rename(file, std::string("moved/") + file);
  EXPECT_EQ(Merge({"out2.sqlite", "s1.sqlite"}, &err), kMergeRefused);
  EXPECT_NE(err.find("the plan the shards were run from cannot be read"), std::string::npos) << err;
  EXPECT_NE(err.find("Name it where it is now with --plan FILE."), std::string::npos) << err;
  // The option stands between the output and the input here, so its file must not be taken for a
  // shard.
  EXPECT_EQ(Merge({"out2.sqlite", "--plan", "moved/plan.toml", "s1.sqlite"}, &err), kMergeOk) << err;
  EXPECT_EQ(Dump("out2.sqlite"), Dump("out.sqlite"));
}

TEST(Merge, AnOutputThatCannotBeWrittenFailsWithStatusOne) {
  TestFolder f;
  Write("s1.sqlite", {"1/1", {"ALPHA"}});
  std::string err;
  // The shard itself is good and SQLite does not create missing folders, so this is a failure to
  // write (1) and not a refusal (2).
  EXPECT_EQ(Merge({"no/such/folder/out.sqlite", "s1.sqlite"}, &err), kMergeFailed);
  EXPECT_NE(err.find("no/such/folder/out.sqlite"), std::string::npos) << err;
}

}  // namespace
}  // namespace vando
