// An inventory database in the FVS-ready layout, built here, read as the
// CSV files are: figures worked by hand, the file's bytes unchanged, and
// the same refusals.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>

#include "import/import.h"
#include "import/import_test_rig.h"
#include "stand/test_folder.h"

namespace vando {
namespace {

void Sql(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, ("BEGIN;" + sql + "COMMIT;").c_str(), nullptr, nullptr, &error);
  const std::string why = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << why;
}

// Two stands of the _Plot tables, names in any case, columns the import
// has no use for beside them; worked by hand:
//   P1, plots of 1/24 acre for trees from 5 inches, 1/300 acre below, 4 plots:
//     802 12.3 in, 1 tree, crown class 5 (41-50 %): 24 / 4 = 6.0, crown 4.5
//     833  8.0 in, crown 45 %: 6.0, crown 4.5
//     316  3.0 in, 1 tree: 300 / 4 = 75.0; 316 4.0 in, 2.5 trees: 187.5
//     802 14.0 in, history 6 (dead), value class 3 (cull): 6.0 dead, class 40
//     standing 274.5 trees per acre; basal area 6 x 151.29 x 0.005454 +
//     6 x 64 x 0.005454 + 75 x 9 x 0.005454 + 187.5 x 16 x 0.005454 = 27.0887
//     site index 65 of QUAL's group 20
//   P2, BAF 10 on 2 points: BO 10.0 in x 2: 2 x 10 / 0.5454 / 2 = 18.3352;
//     802 12.0 in: 10 / 0.785376 / 2 = 6.3662; 24.7014 trees, 15.0 sq ft
const char* const kInventory = R"(
CREATE TABLE fvs_standinit_plot (STAND_CN TEXT, Stand_ID TEXT, VARIANT TEXT, INV_YEAR INTEGER,
  AGE INTEGER, SITE_SPECIES TEXT, SITE_INDEX REAL, BASAL_AREA_FACTOR REAL, INV_PLOT_SIZE REAL,
  BRK_DBH REAL, NUM_PLOTS INTEGER);
INSERT INTO fvs_standinit_plot VALUES ('c1', 'P1', 'CS', 2019, 55, 'QUAL', 65, -24, 300, 5, 4);
INSERT INTO fvs_standinit_plot VALUES ('c2', 'P2', 'CS', 2021, 40, '837', 60, 10, NULL, NULL, 2);
CREATE TABLE FVS_TREEINIT_PLOT (STAND_CN TEXT, STAND_ID TEXT, PLOT_ID INTEGER, TREE_ID INTEGER,
  TREE_COUNT REAL, HISTORY INTEGER, SPECIES TEXT, DBH REAL, HT REAL, CRRATIO INTEGER, TREEVALUE INTEGER);
INSERT INTO FVS_TREEINIT_PLOT VALUES ('c1', 'P1', 1, 1, 1, 1, '802', 12.3, 70, 5, 2);
INSERT INTO FVS_TREEINIT_PLOT VALUES ('c1', 'P1', 1, 2, 1, 1, 833, 8.0, 60, 45, 1);
INSERT INTO FVS_TREEINIT_PLOT VALUES ('c1', 'P1', 2, 3, 1, 1, 'ACRU', 3.0, 20, 0, 2);
INSERT INTO FVS_TREEINIT_PLOT VALUES ('c1', 'P1', 2, 4, 2.5, 1, 'red maple', 4, 22, NULL, NULL);
INSERT INTO FVS_TREEINIT_PLOT VALUES ('c1', 'P1', 3, 5, 1, 6, '802', 14.0, 70, NULL, 3);
INSERT INTO FVS_TREEINIT_PLOT VALUES ('c2', 'P2', 1, 1, 2, 1, 'BO', 10.0, 70, 4, 2);
INSERT INTO FVS_TREEINIT_PLOT VALUES ('c2', 'P2', 2, 2, 1, 0, 'WO', 12.0, 60, 65, 2);
)";

TEST(InventoryDatabase, ReadsTheStandsAsWorkedByHandAndLeavesTheFileAlone) {
  TestFolder folder;
  Sql("fia.db", kInventory);
  const std::string before = TestFolder::Read("fia.db");
  ImportDefaults d;
  d.names = &ShippedNames();
  const ImportResult r = ReadInventoryDatabase(ShippedTable(), "fia.db", InventoryTables::Plot, d);
  EXPECT_EQ(TestFolder::Read("fia.db"), before);
  EXPECT_FALSE(std::filesystem::exists("fia.db-journal"));
  EXPECT_FALSE(std::filesystem::exists("fia.db-wal"));
  ASSERT_EQ(r.messages.size(), 0u) << AllMessages(r);
  EXPECT_EQ(r.notRead, (std::vector<std::string>{"fia.db, FVS_TREEINIT_PLOT: columns not read: STAND_CN, HT",
                                                 "fia.db, fvs_standinit_plot: columns not read: STAND_CN, VARIANT"}));
  ASSERT_EQ(r.stands.size(), 2u);

  const ImportedStand& p1 = r.stands[0];
  EXPECT_NEAR(p1.tallyTpa, 274.5, 1e-3);
  EXPECT_NEAR(p1.tallyBa, 27.0887, 1e-3);
  ReadBack b1(p1, ShippedTable());
  ASSERT_TRUE(b1.ok);
  EXPECT_EQ(b1.p().hdr.year, 2019);
  EXPECT_EQ(b1.p().hdr.age, 55);
  EXPECT_EQ(b1.p().hdr.siteGroup, 20);
  EXPECT_FLOAT_EQ(b1.p().st.SITE[19], 65);
  const struct {
    int keld;
    float dbh, cr, tpa;
    int stat, clas;
  } records[] = {{316, 3.0f, 0, 75.0f, kLive, 20},   {316, 4.0f, 0, 187.5f, kLive, 20},
                 {802, 12.3f, 4.5f, 6.0f, kLive, 20}, {802, 14.0f, 0, 6.0f, kDead, 40},
                 {833, 8.0f, 4.5f, 6.0f, kLive, 20}};
  ASSERT_EQ(b1.p().trees.NUMTRS, 5);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const TreeRecord& t = b1.p().trees.at(i);
    const auto& w = records[i - 1];
    EXPECT_EQ(t.KELD, w.keld);
    EXPECT_FLOAT_EQ(t.DBH, w.dbh);
    if (w.cr > 0) {
      EXPECT_FLOAT_EQ(t.CR, w.cr);
    }
    EXPECT_FLOAT_EQ(t.TPA, w.tpa);
    EXPECT_EQ(t.STAT, w.stat);
    EXPECT_EQ(t.CLAS, w.clas);
  }
  ASSERT_TRUE(p1.cruise);
  EXPECT_EQ(p1.cruise->plots, 4);

  const ImportedStand& p2 = r.stands[1];
  EXPECT_NEAR(p2.tallyTpa, 24.7014, 1e-3);
  EXPECT_NEAR(p2.tallyBa, 15.0, 1e-3);
  ReadBack b2(p2, ShippedTable());
  EXPECT_EQ(b2.p().hdr.siteGroup, 21);  // black oak's
  EXPECT_EQ(b2.p().hdr.year, 2021);
}

// Values the layout does not allow, and a stand no forest holds, refused
// with their rows; tables that are not there, and a file that is not a
// database, refused as a whole.
TEST(InventoryDatabase, RefusesAsTheCsvFilesAre) {
  TestFolder folder;
  Sql("bad.db", R"(
CREATE TABLE FVS_StandInit (STAND_ID TEXT, INV_YEAR INTEGER, AGE INTEGER, SITE_SPECIES TEXT,
  SITE_INDEX REAL, BASAL_AREA_FACTOR REAL, INV_PLOT_SIZE REAL, BRK_DBH REAL, NUM_PLOTS INTEGER);
INSERT INTO FVS_StandInit VALUES ('OK', 2019, 55, '802', 65, 10, NULL, NULL, 1);
INSERT INTO FVS_StandInit VALUES ('B1', 2019, 55, '802', 65, 10, NULL, NULL, 1);
INSERT INTO FVS_StandInit VALUES ('B2', 2019, 55, '802', 65, 0, NULL, NULL, 1);
INSERT INTO FVS_StandInit VALUES ('B3', 2019, 55, '802', 65, -24, NULL, 5, 1);
CREATE TABLE FVS_TreeInit (STAND_ID TEXT, PLOT_ID INTEGER, TREE_COUNT REAL, HISTORY INTEGER,
  SPECIES TEXT, DIAMETER REAL, CRRATIO REAL, TREEVALUE INTEGER);
INSERT INTO FVS_TreeInit VALUES ('OK', 1, 1, 1, '802', 10, 5, 2);
INSERT INTO FVS_TreeInit VALUES ('B1', 1, 1, 1, '802', NULL, 0.45, 7);
INSERT INTO FVS_TreeInit VALUES ('B2', 1, 6000, 1, '802', 1, 5, 2);
INSERT INTO FVS_TreeInit VALUES ('B3', 1, 1, 1, '802', 10, 5, 2);
)");
  ImportDefaults d;
  d.names = &ShippedNames();
  ImportResult r = ReadInventoryDatabase(ShippedTable(), "bad.db", InventoryTables::Stand, d);
  EXPECT_EQ(r.refused, (std::vector<std::string>{"B1", "B2", "B3"}));
  ASSERT_EQ(r.stands.size(), 1u);
  const std::vector<std::string> shown = GroupedMessages(r.messages);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "bad.db, FVS_TreeInit, row 2: column DIAMETER is empty; every tree needs a DIAMETER",
                       "bad.db, FVS_TreeInit, row 2, column CRRATIO: \"0.45\" is a fraction, not a crown class "
                       "1 to 9 or a percent 10 to 99",
                       "bad.db, FVS_TreeInit, row 2, column TREEVALUE: \"7\" is not a tree value class: 1 or 2 "
                       "acceptable, 3 cull, 0 or empty acceptable",
                       "bad.db, FVS_StandInit, row 4, column BRK_DBH: \"5\" is given without INV_PLOT_SIZE, the "
                       "plot of the smaller trees",
                       "bad.db, FVS_TreeInit, row 3, column stand: \"B2\" expands to 32.7 sq ft of basal area "
                       "and 6000.0 trees per acre, more than the 5000 trees (--max-trees) a stand may hold per "
                       "acre; likely causes: the plots counted (1, from bad.db, FVS_StandInit's plots), the "
                       "factor used (counts per acre), the columns not read (none)"}));

  std::filesystem::create_directory("folder.db");
  const struct {
    const char* file;
    InventoryTables tables;
    const char* message;
  } whole[] = {{"bad.db", InventoryTables::Cond, "bad.db: has no table FVS_TreeInit_Cond"},
               {"none.db", InventoryTables::Stand, "none.db: does not exist"},
               {"folder.db", InventoryTables::Stand, "folder.db: is a folder, not a database"},
               {"text.db", InventoryTables::Stand, "text.db: cannot be read as a database: file is not a database"}};
  TestFolder::Write("text.db", "stand,species\nA,802\n");
  for (const auto& w : whole) {
    SCOPED_TRACE(w.file);
    r = ReadInventoryDatabase(ShippedTable(), w.file, w.tables, d);
    EXPECT_TRUE(r.wholeFileBad);
    EXPECT_TRUE(r.stands.empty());
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].Text(), w.message);
  }
  // Writes left in a log beside the file would not be read: refused.
  TestFolder::Write("bad.db-wal", "pending");
  r = ReadInventoryDatabase(ShippedTable(), "bad.db", InventoryTables::Stand, d);
  ASSERT_TRUE(r.wholeFileBad);
  EXPECT_NE(r.messages.at(0).Text().find("bad.db: has a write-ahead log (bad.db-wal) beside it"), std::string::npos);
}

// The stand table's designs worked by hand, 2 plots each but P5:
//   P3, BASAL_AREA_FACTOR 0, counts already per acre of their plot:
//     plot 1: 802 10.0 in 6.018; plot 2: 316 3.0 in 74.965, 802 12.0 in 6.018
//     trees per acre (6.018 + 74.965 + 6.018) / 2 = 43.5005; basal area
//     (6.018 x 0.5454 + 74.965 x 0.049086 + 6.018 x 0.785376) / 2 = 5.8442;
//     per plot 6.018 and 80.983 trees: sd 74.965 / sqrt(2) = 53.0082, se
//     37.4825 (86.166 % of the mean), t(1) = 12.706: 43.5005 -/+ 476.253
//   P4, a BAF 20 prism from BRK_DBH 6 inches, below it plots of 1/100 acre
//     (INV_PLOT_SIZE 100): 316 4.0 in x 1: 100 / 2 = 50; 802 10.0 in x 1:
//     20 / 0.5454 / 2 = 18.3352; 68.3352 trees, basal area 50 x 0.087264
//     + 20 / 2 = 14.3632
//   P5, plots of 1/10 acre (-10), INV_PLOT_SIZE 50 but no BRK_DBH, so no
//     small-tree plot, 1 plot: 316 4.0 in x 1: 10 trees, basal area 0.87264
TEST(InventoryDatabase, EachDesignOfTheStandTableAsWorkedByHand) {
  TestFolder folder;
  Sql("designs.db", R"(
CREATE TABLE FVS_StandInit (STAND_ID TEXT, INV_YEAR INTEGER, AGE INTEGER, SITE_SPECIES TEXT,
  SITE_INDEX REAL, BASAL_AREA_FACTOR REAL, INV_PLOT_SIZE REAL, BRK_DBH REAL, NUM_PLOTS INTEGER);
INSERT INTO FVS_StandInit VALUES ('P3', 2019, 55, '802', 65, 0, 1, 999, 2);
INSERT INTO FVS_StandInit VALUES ('P4', 2019, 55, '802', 65, 20, 100, 6, 2);
INSERT INTO FVS_StandInit VALUES ('P5', 2019, 55, '802', 65, -10, 50, 0, NULL);
CREATE TABLE FVS_TreeInit (STAND_ID TEXT, PLOT_ID INTEGER, TREE_COUNT REAL, SPECIES TEXT, DIAMETER REAL);
INSERT INTO FVS_TreeInit VALUES ('P3', 1, 6.018, '802', 10);
INSERT INTO FVS_TreeInit VALUES ('P3', 2, 74.965, '316', 3);
INSERT INTO FVS_TreeInit VALUES ('P3', 2, 6.018, '802', 12);
INSERT INTO FVS_TreeInit VALUES ('P4', 1, 1, '316', 4);
INSERT INTO FVS_TreeInit VALUES ('P4', 2, 1, '802', 10);
INSERT INTO FVS_TreeInit VALUES ('P5', 1, 1, '316', 4);
)");
  const ImportResult r = ReadInventoryDatabase(ShippedTable(), "designs.db", InventoryTables::Stand, {});
  ASSERT_EQ(r.messages.size(), 0u) << AllMessages(r);
  const struct {
    const char* id;
    double tpa, ba;
  } want[] = {{"P3", 43.5005, 5.8442}, {"P4", 68.3352, 14.3632}, {"P5", 10.0, 0.87264}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.id);
    const ImportedStand* s = FindStand(r, w.id);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->tallyTpa, w.tpa, 1e-3);
    EXPECT_NEAR(s->tallyBa, w.ba, 1e-3);
  }
  const ImportedStand* p3 = FindStand(r, "P3");
  ASSERT_TRUE(p3->cruise);
  const FigureStatistics& tpa = p3->cruise->figure[kFigTpa];
  EXPECT_NEAR(tpa.mean, 43.5005, 1e-3);
  EXPECT_NEAR(tpa.sd, 53.0082, 1e-3);
  EXPECT_NEAR(tpa.sePct, 86.166, 1e-2);
  EXPECT_NEAR(tpa.low, 43.5005 - 476.253, 0.02);  // the printed t to three decimals
  EXPECT_NEAR(tpa.high, 43.5005 + 476.253, 0.02);
}

// The file runs none of its own SQL in the import: a view or a virtual
// table named as the layout's tables, or a column it computes, is refused
// as a whole (a view of the stands was once passed over unread, and the
// stands took the command line's design); so is a field that would fill
// the memory.
TEST(InventoryDatabase, RunsNoneOfTheFilesOwnSql) {
  TestFolder folder;
  const std::string trees = "CREATE TABLE FVS_TreeInit (STAND_ID TEXT, SPECIES TEXT, DIAMETER REAL);"
                            "INSERT INTO FVS_TreeInit VALUES ('A', '802', 10);";
  const struct {
    const char* file;
    std::string sql, message;
  } cases[] = {
      {"view.db",
       trees + "CREATE TABLE s (STAND_ID, INV_YEAR, AGE, SITE_SPECIES, SITE_INDEX, BASAL_AREA_FACTOR);"
               "INSERT INTO s VALUES ('A', 2019, 55, '802', 65, 20);"
               "CREATE VIEW fvs_standinit AS SELECT * FROM s;",
       "view.db: fvs_standinit is a view, whose rows the file's own SQL would make; the import runs none of it "
       "and reads stored tables only"},
      {"virtual.db",
       "CREATE VIRTUAL TABLE FVS_TreeInit USING fts5(STAND_ID, SPECIES, DIAMETER);"
       "INSERT INTO FVS_TreeInit VALUES ('A', '802', '10');",
       "virtual.db: FVS_TreeInit is a virtual table, whose rows the file's own SQL would make; the import runs "
       "none of it and reads stored tables only"},
      {"computed.db",
       "CREATE TABLE FVS_TreeInit (STAND_ID TEXT, SPECIES TEXT, D REAL, DIAMETER AS (D * 2));"
       "INSERT INTO FVS_TreeInit (STAND_ID, SPECIES, D) VALUES ('A', '802', 5);",
       "computed.db: FVS_TreeInit: column DIAMETER is computed by the file's own SQL (a generated column); the "
       "import runs none of it and reads stored values only"},
      {"long.db",
       trees + "INSERT INTO FVS_TreeInit VALUES ('A', '802', 10);"
               "INSERT INTO FVS_TreeInit VALUES ('B', printf('%.*c', 70000, 'x'), 10);",
       "long.db: FVS_TreeInit, row 3: a field is longer than 65536 bytes, as no field of an inventory is"},
  };
  ImportDefaults d{2024, 50, 20, 65.0f, 10.0f, std::nullopt};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Sql(c.file, c.sql);
    const ImportResult r = ReadInventoryDatabase(ShippedTable(), c.file, InventoryTables::Stand, d);
    EXPECT_TRUE(r.wholeFileBad);
    EXPECT_TRUE(r.stands.empty());
    ASSERT_EQ(r.messages.size(), 1u) << AllMessages(r);
    EXPECT_EQ(r.messages[0].Text(), c.message);
  }
  // A stored generated column is a value like any other.
  Sql("stored.db", "CREATE TABLE FVS_TreeInit (STAND_ID TEXT, SPECIES TEXT, D REAL, DIAMETER AS (D * 2) STORED);"
                   "INSERT INTO FVS_TreeInit (STAND_ID, SPECIES, D) VALUES ('A', '802', 5);");
  const ImportResult r = ReadInventoryDatabase(ShippedTable(), "stored.db", InventoryTables::Stand, d);
  ASSERT_EQ(r.stands.size(), 1u) << AllMessages(r);
  EXPECT_NEAR(r.stands[0].tallyBa, 10.0, 1e-3);
}

// A database of one stand of two trees (10 and 12 inches, 20 sq ft at
// BAF 10) in the journal mode given, left open for the caller to close.
sqlite3* OpenTwoTrees(const std::string& file, const std::string& mode) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         ("PRAGMA journal_mode = " + mode +
                          ";"
                          "CREATE TABLE FVS_TreeInit (STAND_ID TEXT, SPECIES TEXT, DIAMETER REAL);"
                          "INSERT INTO FVS_TreeInit VALUES ('A', '802', 10);"
                          "INSERT INTO FVS_TreeInit VALUES ('A', '802', 12);")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  return db;
}

// Changes still in a write-ahead log are never read as if they were not
// there: beside the file a link names too, and while another program
// holds the file open, when the hint the refusal gives is followed.
TEST(InventoryDatabase, ReadsNoFileWhoseLogHoldsChanges) {
  TestFolder folder;
  std::filesystem::create_directory("real");
  std::filesystem::create_directory("link");
  sqlite3* open = OpenTwoTrees("real/fia.db", "WAL");
  std::filesystem::create_symlink("../real/fia.db", "link/fia.db");
  ImportDefaults d{2024, 50, 20, 65.0f, 10.0f, std::nullopt};
  const std::string real = std::filesystem::canonical("real/fia.db").string();
  ImportResult r = ReadInventoryDatabase(ShippedTable(), "link/fia.db", InventoryTables::Stand, d);
  ASSERT_TRUE(r.wholeFileBad) << AllMessages(r);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].Text().find("fia.db: has a write-ahead log (" + real + "-wal) beside it"), std::string::npos)
      << r.messages[0].Text();
  r = ReadInventoryDatabase(ShippedTable(), "real/fia.db", InventoryTables::Stand, d);
  ASSERT_TRUE(r.wholeFileBad);
  // The hint, run as the sqlite3 shell would run it, while the file stays open.
  const std::string said = r.messages.at(0).Text();
  const std::size_t from = said.find("\"PRAGMA"), to = said.find('"', from + 1);
  ASSERT_NE(to, std::string::npos) << said;
  Sql("real/fia.db", said.substr(from + 1, to - from - 1));
  r = ReadInventoryDatabase(ShippedTable(), "link/fia.db", InventoryTables::Stand, d);
  ASSERT_EQ(r.stands.size(), 1u) << AllMessages(r);
  EXPECT_NEAR(r.stands[0].tallyBa, 20.0, 1e-3);  // both trees, BAF 10
  sqlite3_close(open);
}

// A rollback journal left by a commit that ended (journal_mode PERSIST
// zeroes its header, and keeps the file) holds no changes: the database
// is read (it was once refused as a write cut short). One that begins as
// a journal does is a write cut short.
TEST(InventoryDatabase, JudgesARollbackJournalAsSqliteDoes) {
  TestFolder folder;
  sqlite3_close(OpenTwoTrees("p.db", "PERSIST"));
  ASSERT_GT(std::filesystem::file_size("p.db-journal"), 0u);
  ImportDefaults d{2024, 50, 20, 65.0f, 10.0f, std::nullopt};
  ImportResult r = ReadInventoryDatabase(ShippedTable(), "p.db", InventoryTables::Stand, d);
  ASSERT_EQ(r.stands.size(), 1u) << AllMessages(r);
  EXPECT_NEAR(r.stands[0].tallyBa, 20.0, 1e-3);  // both trees, BAF 10
  {
    std::fstream journal("p.db-journal", std::ios::in | std::ios::out | std::ios::binary);
    journal.write("\xD9\xD5\x05\xF9\x20\xA1\x63\xD7", 8);
  }
  r = ReadInventoryDatabase(ShippedTable(), "p.db", InventoryTables::Stand, d);
  ASSERT_TRUE(r.wholeFileBad);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].Text(), "p.db: has a rollback journal (p.db-journal) beside it: a write was cut short");
}

}  // namespace
}  // namespace vando
