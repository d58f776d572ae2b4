// The import of cruise CSV files: expansion checked against figures worked
// by hand, merging to fit the record limit, the file names, and a table of
// bad inputs with the message each gets.
#include "import/import.h"

#include <gtest/gtest.h>

#include <cmath>

#include "import/csv_rows.h"
#include "import/import_test_rig.h"
#include "text/format.h"
#include "text/line_reader.h"

namespace vando {
namespace {

const SpeciesTable& Species() { return FixtureTable(); }
const ImportedStand* Find(const ImportResult& r, const std::string& id) { return FindStand(r, id); }

// A prism stand (BAF 10, two plots) and a fixed-plot stand (1/20-acre
// plots, three of them, one with no trees), worked by hand:
//   prism: a tree stands for BAF / (0.005454 DBH^2) / plots trees per acre
//     802 at 10.0 in, 3 trees: 3 x 10 / 0.5454 / 2   = 27.5028
//     833 at 14.0 in, 1 tree:  10 / 1.068984 / 2     =  4.6773
//     131 at  8.0 in, 1 tree:  10 / 0.349056 / 2     = 14.3243
//     trees per acre 46.5044; basal area 5 trees x 10 / 2 = 25.0 sq ft
//   fixed: a tree stands for 1 / (0.05 x 3) = 6.6667 trees per acre
//     316 at 6.0 in, 3 trees: 20.0000 (BA 20 x 0.196344 = 3.92688)
//     621 at 12.0 in, 1 tree:  6.6667 (BA 6.6667 x 0.785376 = 5.23584)
//     trees per acre 26.6667; basal area 9.16272 sq ft
const char* const kCruise =
    "Stand,Plot,Species,DBH,Count,Crown Ratio\n"
    "PRISM,1,802,10.0,2,\n"
    "PRISM,1,n. red oak,14.0,1,4.5\n"
    "PRISM,2,white oak,10.0,1,\n"
    "PRISM,2,LOBLOLLY,8.0,1,\n"
    "\"FIXED, upper\",1,316,6.0,2,\n"
    "\"FIXED, upper\",2,red maple,6.0,1,\n"
    "\"FIXED, upper\",2,621,12.0,1,5\n";
const char* const kStands =
    "stand,property,year,age,site_group,site_index,baf,plot_acres,plots,si_1\n"
    "PRISM,Hill farm,2024,60,20,65,10,,,\n"
    "\"FIXED, upper\",\"Hill farm, east\",2020,35,8,70,,0.05,3,80\n";

TEST(Import, ExpandsPrismAndFixedPlotsAsWorkedByHand) {
  ImportResult r = ReadCruise(Species(), kCruise, kStands, {});
  ASSERT_EQ(r.messages.size(), 0u) << AllMessages(r);
  ASSERT_EQ(r.stands.size(), 2u);
  EXPECT_EQ(r.stands[0].id, "FIXED, upper");  // sorted by id
  const struct {
    const char* id;
    int records;
    double tpa, ba;
    std::vector<std::pair<int, double>> recordTpa;  // KELD and trees per acre
  } want[] = {{"PRISM", 3, 46.5044, 25.0, {{131, 14.3243}, {802, 27.5028}, {833, 4.6773}}},
              {"FIXED, upper", 2, 26.6667, 9.16272, {{316, 20.0}, {621, 6.6667}}}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.id);
    const ImportedStand* s = Find(r, w.id);
    ASSERT_NE(s, nullptr);
    ReadBack b(*s);
    ASSERT_TRUE(b.ok) << s->text;
    EXPECT_EQ(b.p().trees.NUMTRS, w.records);
    EXPECT_EQ(s->records, w.records);
    // Trees per acre are written to a tenth, rounded so that the stand's
    // sum stays the tally's; basal area then within the rounding.
    EXPECT_NEAR(b.p().st.totalTPA, w.tpa, 0.05);
    EXPECT_NEAR(s->tpa, w.tpa, 0.05);
    EXPECT_NEAR(b.p().st.BATOT, w.ba, 0.05);
    EXPECT_NEAR(s->ba, w.ba, 0.05);
    for (std::size_t k = 0; k < w.recordTpa.size(); ++k) {
      EXPECT_EQ(b.p().trees.at(static_cast<int>(k) + 1).KELD, w.recordTpa[k].first);
      EXPECT_NEAR(b.p().trees.at(static_cast<int>(k) + 1).TPA, w.recordTpa[k].second, 0.1);
    }
  }
  ReadBack fixed(*Find(r, "FIXED, upper"));
  EXPECT_EQ(fixed.p().hdr.property, "Hill farm, east ");  // its 16 columns
  EXPECT_EQ(fixed.p().hdr.stand, "FIXED, u");  // the first 8 characters
  EXPECT_EQ(fixed.p().hdr.year, 2020);
  EXPECT_EQ(fixed.p().hdr.age, 35);
  EXPECT_EQ(fixed.p().hdr.siteGroup, 8);
  EXPECT_FLOAT_EQ(fixed.p().st.SITE[7], 70);
  EXPECT_FLOAT_EQ(fixed.p().st.SITE[0], 80);
  EXPECT_FLOAT_EQ(fixed.p().st.SITE[4], 70);  // no site index of its own
  EXPECT_FLOAT_EQ(fixed.p().trees.at(2).CR, 5.0f);
  EXPECT_EQ(Find(r, "FIXED, upper")->fileName, "FIXED_UPPER.DAT");
  ReadBack prism(*Find(r, "PRISM"));
  EXPECT_FLOAT_EQ(prism.p().trees.at(3).CR, 4.5f);
  EXPECT_FLOAT_EQ(prism.p().trees.at(3).DBH, 14.0f);
}

TEST(Import, TakesDefaultsAndGivenTreesPerAcre) {
  ImportDefaults d;
  d.year = 2030;
  d.age = 40;
  d.siteGroup = 1;
  d.siteIndex = 75;
  d.plotAcres = 0.1f;
  // One plot by default; a line with tpa is taken as it stands; lines of
  // the same species, DBH, crown, status and class become one record.
  ImportResult r = ReadCruise(Species(),
                              "stand,species,dbh,tpa,count,status,class\n"
                              "A,131,9.0,,3,,\n"
                              "A,131,9.0,,,1,20\n"
                              "A,131,9.0,,1,2,\n"
                              "B,110,12.0,35.5,,,30\n",
                              "", d);
  ASSERT_EQ(r.messages.size(), 0u) << AllMessages(r);
  ReadBack a(*Find(r, "A"));
  ASSERT_EQ(a.p().trees.NUMTRS, 2);
  EXPECT_FLOAT_EQ(a.p().trees.at(1).TPA, 40.0f);  // 4 trees / 0.1 acre
  EXPECT_EQ(a.p().trees.at(2).STAT, kCut);
  EXPECT_FLOAT_EQ(a.p().trees.at(2).TPA, 10.0f);
  EXPECT_EQ(a.p().hdr.year, 2030);
  EXPECT_FLOAT_EQ(a.p().st.SITE[0], 75);
  ReadBack b(*Find(r, "B"));
  EXPECT_FLOAT_EQ(b.p().trees.at(1).TPA, 35.5f);
  EXPECT_EQ(b.p().trees.at(1).CLAS, 30);
}

TEST(Import, SpeciesByCodeNameOrAbbreviation) {
  ImportDefaults d{2024, 50, 20, 65.0f, std::nullopt, std::nullopt};
  const struct {
    const char* value;
    int keld;  // 0: refused, with `message` in the text
    const char* message;
  } cases[] = {
      {"802", 802, ""},
      {"  White Oak ", 802, ""},
      {"n red oak", 833, ""},     // points and blanks do not count
      {"LOBLOLLY", 131, ""},      // the start of one name
      {"blackgum", 693, ""},      // a whole name before a longer one's start
      {"whi", 0, "could be any of 541 WHITE ASH, 802 WHITE OAK"},
      {"bl", 0, "not a KELD code, species name or abbreviation"},  // too short
      {"998", 0, "is not a KELD code of the species table"},
      {"oak, red", 0, "not a KELD code, species name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string csv = std::string("stand,species,dbh,tpa\nS,\"") + c.value + "\",10,5\n";
    ImportResult r = ReadCruise(Species(), csv, "", d);
    if (c.keld) {
      ASSERT_EQ(r.stands.size(), 1u) << AllMessages(r);
      ReadBack b(r.stands[0]);
      EXPECT_EQ(b.p().trees.at(1).KELD, c.keld);
    } else {
      EXPECT_TRUE(Refused(r, "S"));
      EXPECT_NE(AllMessages(r).find(c.message), std::string::npos) << AllMessages(r);
    }
  }
}

// 600 tallied trees of five species, every one a DBH of its own: 600
// records before merging; the one-inch classes leave 5 x 24.
TEST(Import, MergesSixHundredTreesUnderTheLimitKeepingBasalAreaAndTrees) {
  const int species[] = {802, 833, 131, 316, 621};
  std::string csv = "stand,species,dbh,tpa,crown_ratio\n";
  double tpa = 0, ba = 0;
  for (int i = 0; i < 600; ++i) {
    const double dbh = 4.0 + (i / 5) * 0.2;  // 4.0 .. 27.8, to a tenth as the file holds it
    const double t = 1.0 + (i % 7) * 0.37;
    csv += "BIG," + std::to_string(species[i % 5]) + "," + std::to_string(dbh) + "," +
           std::to_string(t) + "," + (i % 3 ? "4" : "") + "\n";
    tpa += t;
    ba += t * dbh * dbh * 0.005454;
  }
  ImportDefaults d{2024, 50, 20, 65.0f, std::nullopt, std::nullopt};
  d.maxBasalArea = 1e6;  // a test of merging, not a stand
  ImportResult r = ReadCruise(Species(), csv, "", d);
  ASSERT_EQ(r.messages.size(), 0u) << AllMessages(r);
  const ImportedStand& s = r.stands.at(0);
  EXPECT_EQ(s.records + s.merged, 600);
  EXPECT_LE(s.records, kMaxTrees);
  EXPECT_EQ(s.mergeInches, 1);
  ReadBack b(s);
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.p().trees.NUMTRS, s.records);
  // To the file's tenth (and the reader's float sums).
  EXPECT_NEAR(b.p().st.totalTPA, tpa, 0.051);
  EXPECT_NEAR(b.p().st.BATOT, ba, 0.051);
  EXPECT_NEAR(s.tallyTpa, tpa, 0.01);
  EXPECT_NEAR(s.tallyBa, ba, 0.01);
  // Measured crowns weighted by trees, the unmeasured left out: every
  // class holds some crowns of 4 and no other.
  for (int i = 1; i <= b.p().trees.NUMTRS; ++i) EXPECT_FLOAT_EQ(b.p().trees.at(i).CR, 4.0f) << i;
}

// Ten species at 30 one-inch classes each are 300 records: two-inch
// classes; 210 kinds of record at one DBH cannot merge at all.
TEST(Import, MergesInTwoInchClassesOrRefusesTheStand) {
  const int species[] = {802, 833, 131, 316, 621, 110, 806, 837, 835, 832};
  std::string csv = "stand,species,dbh,tpa,status,class\n";
  double tpa = 0, ba = 0;
  for (int i = 0; i < 600; ++i) {
    const double dbh = 4.0 + (i / 10) * 0.5;  // 4.0 .. 33.5
    csv += "TWO," + std::to_string(species[i % 10]) + "," + std::to_string(dbh) + ",2.5,,\n";
    tpa += 2.5;
    ba += 2.5 * dbh * dbh * 0.005454;
  }
  for (int sp : species)
    for (int st : {1, 2, 3, 6, 7, 8, 9})
      for (int cl : {20, 30, 40})
        csv += "FULL," + std::to_string(sp) + ",10," + "1," + std::to_string(st) + "," +
               std::to_string(cl) + "\n";
  ImportDefaults d{2024, 50, 20, 65.0f, std::nullopt, std::nullopt};
  d.maxBasalArea = 1e6;
  ImportResult r = ReadCruise(Species(), csv, "", d);
  const ImportedStand* two = Find(r, "TWO");
  ASSERT_NE(two, nullptr) << AllMessages(r);
  EXPECT_EQ(two->mergeInches, 2);
  EXPECT_LE(two->records, kMaxTrees);
  EXPECT_EQ(two->records + two->merged, 600);
  ReadBack b(*two);
  EXPECT_NEAR(b.p().st.totalTPA, tpa, 0.051);
  EXPECT_NEAR(b.p().st.BATOT, ba, 0.051);
  EXPECT_TRUE(Refused(r, "FULL"));
  EXPECT_NE(AllMessages(r).find("\"FULL\" has 210 records, and still 210 when merged in two-inch"),
            std::string::npos)
      << AllMessages(r);
}

TEST(Import, FileNamesAreSafeAndNeverShared) {
  const struct {
    const char* id;
    const char* file;
    const char* sameNameAs;
  } cases[] = {
      {"North 40", "NORTH_40.DAT", ""},
      // Ids in byte order: "N" < "n"; the clash takes the high half of the
      // id's FNV-1a digest (25f3395918dfe6ad for "north_40").
      {"north_40", "NORTH_40_25F33959.DAT", "North 40"},
      {"con", "CON_.DAT", ""},
      {"lpt1", "LPT1_.DAT", ""},
      {"RoVoZeD", "ROVOZED_.DAT", ""},
      {"-x/../y", "_X_Y.DAT", ""},  // no name that reads as an option
      {"\xC3\xA9t\xC3\xA9 1", "_T_1.DAT", ""},
      {"a very long stand id that goes on and on", "A_VERY_LONG_STAND_ID_THAT_GO.DAT", ""},
  };
  std::string csv = "stand,species,dbh,tpa\n";
  for (const auto& c : cases) csv += std::string("\"") + c.id + "\",802,10,5\n";
  ImportDefaults d{2024, 50, 20, 65.0f, std::nullopt, std::nullopt};
  ImportResult r = ReadCruise(Species(), csv, "", d);
  ASSERT_EQ(r.messages.size(), 0u) << AllMessages(r);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const ImportedStand* s = Find(r, c.id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->fileName, c.file);
    EXPECT_LE(s->fileName.size(), 32u);  // the tree list question takes 32
    EXPECT_EQ(s->sameNameAs, c.sameNameAs);
  }
}

TEST(Import, SplitsCsvAsSpreadsheetsWriteIt) {
  std::vector<CsvRecord> rows;
  int bad = 0;
  ASSERT_TRUE(SplitCsv("\xEF\xBB\xBF" "a,b\r\n\"x, \"\"y\"\"\",\"two\r\nlines\"\r\n\r\n , \r\nlast,\"\"", rows, bad));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"x, \"y\"", "two\r\nlines"}));
  EXPECT_EQ(rows[1].line, 2);
  EXPECT_EQ(rows[2].line, 6);  // a quoted line end counts; blank rows are dropped
  EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"last", ""}));
  EXPECT_FALSE(SplitCsv("a\n\"open,\nstill", rows, bad));
  EXPECT_EQ(bad, 2);
  // A row of 65536 characters is taken; one more is no table's row (a
  // runaway quote, or a line of gigabytes that must not fill the memory).
  const std::string most(kMaxLineLength - 2, 'x');
  ASSERT_TRUE(SplitCsv("a\n\"" + most + "\"\nb", rows, bad));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].fields[0].size(), most.size());
  CsvFault fault{};
  for (const std::string& text : {"a\n\"" + most + "x\"\nb", "a\n\"" + most + "\nx\"", "a\nb" + most + "xx"}) {
    fault = CsvFault::kUnclosedQuote;
    EXPECT_FALSE(SplitCsv(text, rows, bad, &fault));
    EXPECT_EQ(bad, 2);
    EXPECT_EQ(fault, CsvFault::kRowTooLong);
  }
  EXPECT_EQ(ColumnKey(" Crown Ratio"), "crownratio");
  EXPECT_EQ(ColumnKey("PLOT_ACRES"), "plotacres");
}

// Each bad input beside a good stand: the message it gets, the bad stand
// refused and the good one still written; a file wrong as a whole writes
// nothing.
TEST(Import, TableOfBadInputs) {
  const std::string head = "stand,plot,species,dbh,count,tpa,crown_ratio,status,class\n";
  const std::string good = "OK,1,802,10,1,,,,\n";
  const std::string stands = "stand,year,age,site_group,site_index,baf,plot_acres,plots\n"
                             "OK,2024,50,20,65,10,,\n";
  const struct {
    const char* what;
    std::string trees, stands;
    const char* message;  // the whole text of the first message
    bool wholeFile;
  } cases[] = {
      {"dbh text", head + good + "BAD,1,802,abc,,,,,\n", stands,
       "TREES.CSV, line 3, column dbh: \"abc\" is not a number", false},
      {"dbh empty", head + good + "BAD,1,802,,,,,,\n", stands,
       "TREES.CSV, line 3: column dbh is empty; every tree needs a dbh", false},
      {"dbh missing", head + good + "BAD,1,802\n", stands,
       "TREES.CSV, line 3: column dbh is empty; every tree needs a dbh", false},
      {"dbh empty on fixed plots", head + good + "BAD,1,802,,,,,,\n", stands + "BAD,2024,50,20,65,,0.1,\n",
       "TREES.CSV, line 3: column dbh is empty; every tree needs a dbh", false},
      {"dbh zero", head + good + "BAD,1,802,0,,,,,\n", stands,
       "TREES.CSV, line 3, column dbh: \"0\" is not a DBH the tree-list file holds: 0.1 to 999.9 inches", false},
      {"dbh under a tenth", head + good + "BAD,1,802,0.04,,,,,\n", stands,
       "TREES.CSV, line 3, column dbh: \"0.04\" is not a DBH the tree-list file holds: 0.1 to 999.9 inches", false},
      {"dbh too big", head + good + "BAD,1,802,1000,,,,,\n", stands,
       "TREES.CSV, line 3, column dbh: \"1000\" is not a DBH the tree-list file holds: 0.1 to 999.9 inches", false},
      {"dbh not finite", head + good + "BAD,1,802,inf,,,,,\n", stands,
       "TREES.CSV, line 3, column dbh: \"inf\" is not a number", false},
      {"unknown species", head + good + "BAD,1,spruce pine,10,,,,,\n", stands,
       "TREES.CSV, line 3, column species: \"spruce pine\" is not a KELD code, species name or "
       "abbreviation (the first 3 or more letters of one name) of the species table", false},
      {"empty species", head + good + "BAD,1,,10,,,,,\n", stands,
       "TREES.CSV, line 3: column species is empty; every tree needs a species", false},
      {"crown too big", head + good + "BAD,1,802,10,,,10,,\n", stands,
       "TREES.CSV, line 3, column crown_ratio: \"10\" is not a crown ratio code 0 (not measured) to 9.9; a percent goes in a column crown_pct", false},
      {"crown as a fraction", head + good + "BAD,1,802,10,,,0.45,,\n", stands,
       "TREES.CSV, line 3, column crown_ratio: \"0.45\" is a fraction, not a crown ratio code: give "
       "the code in tenths (4.5 for 0.45) or the percent in a column crown_pct", false},
      {"crowns all fractions of 0.5 and more", head + good + "BAD,1,802,10,,,0.6,,\nBAD,1,802,12,,,,,\nBAD,1,802,12,,,0.9,,\n",
       stands + "BAD,2024,50,20,65,10,,\n",
       "TREES.CSV, line 3, column stand: \"BAD\" has no crown ratio of 1.0 (10 %) or more in crown_ratio: fractions, "
       "not codes? give the code in tenths (4.5 for 0.45), or the percent in a column crown_pct", false},
      {"crown percent as a code", "stand,species,dbh,tpa,crown_pct\nOK,802,10,5,\nBAD,802,10,5,3\n",
       stands + "BAD,2024,50,20,65,,,\n",
       "TREES.CSV, line 3, column crown_pct: \"3\" is not a crown ratio in percent: 5 to 99 (0 or "
       "empty: not measured)", false},
      {"crown percent as a fraction", "stand,species,dbh,tpa,crown_pct\nOK,802,10,5,\nBAD,802,10,5,0.35\n",
       stands + "BAD,2024,50,20,65,,,\n",
       "TREES.CSV, line 3, column crown_pct: \"0.35\" is a fraction, not a percent: crown_pct takes 45 "
       "for 0.45", false},
      {"crown twice", "stand,species,dbh,tpa,cr,crown_pct\nOK,802,10,5,,\nBAD,802,10,5,4,40\n",
       stands + "BAD,2024,50,20,65,,,\n",
       "TREES.CSV, line 3, column crown_pct: \"40\" is given with cr; a tree's crown is given once", false},
      {"status word", head + good + "BAD,1,802,10,,,,X,\n", stands,
       "TREES.CSV, line 3, column status: \"X\" is not a tree status: 1 or L live, 2 or C cut, 3 or "
       "D dead, or 6 to 9 marked", false},
      {"crown negative", head + good + "BAD,1,802,10,,,-1,,\n", stands,
       "TREES.CSV, line 3, column crown_ratio: \"-1\" is not a crown ratio code 0 (not measured) to 9.9", false},
      {"status", head + good + "BAD,1,802,10,,,,5,\n", stands,
       "TREES.CSV, line 3, column status: \"5\" is not a tree status: 1 or L live, 2 or C cut, 3 or D dead, or 6 to 9 marked", false},
      {"class", head + good + "BAD,1,802,10,,,,,25\n", stands,
       "TREES.CSV, line 3, column class: \"25\" is not a tree class: 20 or A acceptable, 30 or U undesirable, 40 or C cull", false},
      {"count fraction", head + good + "BAD,1,802,10,1.5,,,,\n", stands,
       "TREES.CSV, line 3, column count: \"1.5\" is not a count of trees: a whole number 1 to 99999", false},
      {"tpa zero", head + good + "BAD,1,802,10,,0,,,\n", stands,
       "TREES.CSV, line 3, column tpa: \"0\" is not trees per acre above 0 and at most 99999.9", false},
      {"count with tpa", head + good + "BAD,1,802,10,3,12,,,\n", stands,
       "TREES.CSV, line 3, column count: \"3\" is given with tpa; a line that gives its trees per "
       "acre counts one tree", false},
      {"neither factor nor tpa", head + good + "BAD,1,802,10,,,,,\n",
       stands + "BAD,2024,50,20,65,,,\n",
       "TREES.CSV, line 3: column tpa is empty, and stand BAD has neither baf nor plot_acres to "
       "expand its tally (STANDS.CSV, --baf or --plot-acres)", false},
      {"stand twice", head + good + "BAD,1,802,10,,,,,\n",
       stands + "BAD,2024,50,20,65,10,,\nBAD,2024,50,20,65,10,,\n",
       "STANDS.CSV, line 4, column stand: \"BAD\" appears twice in STANDS.CSV (first on line 3)", false},
      {"fewer plots than named", head + good + "BAD,1,802,10,,,,,\nBAD,2,802,10,,,,,\n",
       stands + "BAD,2024,50,20,65,10,,1\n",
       "STANDS.CSV, line 3, column plots: \"1\" is less than the 2 plots the stand's trees name", false},
      {"site index zero", head + good + "BAD,1,802,10,,,,,\n", stands + "BAD,2024,50,20,0,10,,\n",
       "STANDS.CSV, line 3, column site_index: \"0\" is not a site index of 10 to 250 feet", false},
      {"site group", head + good + "BAD,1,802,10,,,,,\n", stands + "BAD,2024,50,32,65,10,,\n",
       "STANDS.CSV, line 3, column site_group: \"32\" is not a species group: a whole number 1 to 31", false},
      {"baf and plot area", head + good + "BAD,1,802,10,,,,,\n", stands + "BAD,2024,50,20,65,10,0.1,\n",
       "STANDS.CSV, line 3, column plot_acres: \"0.1\" is given with baf; a stand is cruised with "
       "prism or with fixed plots (or, with break_dbh, both nested)", false},
      {"break DBH without a prism", head + good + "BAD,1,802,10,,,,,\n",
       "stand,year,age,site_group,site_index,plot_acres,break_dbh\nOK,2024,50,20,65,0.1,\n"
       "BAD,2024,50,20,65,0.1,5\n",
       "STANDS.CSV, line 3, column break_dbh: \"5\" is given without both baf and plot_acres; a nested "
       "design tallies the trees from break_dbh up by prism (baf) and the smaller on a fixed plot "
       "(plot_acres)", false},
      {"year missing", head + good + "BAD,1,802,10,,,,,\n", stands + "BAD,,50,20,65,10,,\n",
       "STANDS.CSV, line 3: column year is empty and no default is given (--year)", false},
      {"no row, no default", head + good + "BAD,1,802,10,,,,,\n", stands,
       "TREES.CSV, line 3, column stand: \"BAD\" has no row in STANDS.CSV giving year, and no "
       "default is given (--year)", false},
      {"stand without trees", head + good, stands + "BAD,2024,50,20,65,10,,\n",
       "STANDS.CSV, line 3, column stand: \"BAD\" has no trees in TREES.CSV", false},
      {"a field past the header", head + good + "BAD,1,802,10,,,,,,oops\n", stands,
       "TREES.CSV, line 3: \"oops\" stands past the 9 columns of the header", false},
      {"record under a tenth of a tree", head + good + "BAD,1,802,10,,0.04,,,\n",
       stands + "BAD,2024,50,20,65,,,\n",
       "TREES.CSV, line 3: the tree expands to 0.040 trees per acre in a record of 802 at 10.0 "
       "inches, less than the 0.1 a tree-list record holds", false},
      {"expands under a tenth", head + good + "BAD,1,802,90,,,,,\n", stands + "BAD,2024,50,20,65,10,,5\n",
       "TREES.CSV, line 3: the tree expands to 0.045 trees per acre in a record of 802 at 90.0 "
       "inches, less than the 0.1 a tree-list record holds", false},
      {"empty file", "", stands, "TREES.CSV: the file is empty; it needs a header line and a row per tree", true},
      {"header only", head, stands, "TREES.CSV, line 1: the file has a header but no rows", true},
      {"missing column", "stand,species\nOK,802\n", stands, "TREES.CSV, line 1: the header has no column dbh (nor diameter, dia, dbh_in)", true},
      {"column twice", "stand,species,dbh,DBH\nOK,802,10,10\n", stands,
       "TREES.CSV, line 1: column DBH is named twice in the header", true},
      {"two names of one column", "stand,plot,species,dbh,Point\nOK,1,802,10,1\n", stands,
       "TREES.CSV, line 1: column Point is a second plot column, beside plot", true},
      {"quote never closed", head + good + "\"BAD,1,802,10\n", stands,
       "TREES.CSV, line 3: a quoted field opened here is never closed", true},
      {"stands file header only", head + good, "stand,year\n",
       "STANDS.CSV, line 1: the file has a header but no rows", true},
      {"a row longer than any table's", head + good + "BAD,1," + std::string(70000, 'x') + ",10\n", stands,
       "TREES.CSV, line 3: the row that begins here is longer than 65536 characters, as no row of a table is",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImportResult r = ReadCruise(Species(), c.trees, c.stands, {});
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages[0].Text(), c.message) << AllMessages(r);
    EXPECT_EQ(r.wholeFileBad, c.wholeFile);
    EXPECT_EQ(Find(r, "BAD"), nullptr);
    if (c.wholeFile) {
      EXPECT_TRUE(r.stands.empty());
    } else {
      EXPECT_TRUE(Refused(r, "BAD")) << AllMessages(r);
      EXPECT_NE(Find(r, "OK"), nullptr) << AllMessages(r);
      EXPECT_EQ(r.messages[0].stand, "BAD");
    }
  }
}

// A file with a byte-order mark, CR LF and the columns in another order and
// spelling reads as the plain one.
TEST(Import, ByteOrderMarkCrLfAndColumnsInAnyOrder) {
  ImportDefaults d{2024, 50, 20, 65.0f, 10.0f, std::nullopt};
  ImportResult plain = ReadCruise(Species(), "stand,species,dbh,plot\nA,802,10,1\nA,131,8,2\n", "", d);
  ImportResult other = ReadCruise(
      Species(), "\xEF\xBB\xBF PLOT ,DBH,Species,Stand\r\n1,10,white oak,A\r\n\"2\",8.0,131,\"A\"\r\n", "",
      d);
  ASSERT_EQ(plain.stands.size(), 1u) << AllMessages(plain);
  ASSERT_EQ(other.stands.size(), 1u) << AllMessages(other);
  EXPECT_EQ(plain.stands[0].text, other.stands[0].text);
}


// A cruise of the Ozarks as foresters key it: the plot column headed Point
// and the plots Points, species by alpha code, PLANTS symbol and common
// name, crowns in percent, status in letters and words; worked by hand:
//   OZ-1, prism BAF 10 on 4 points (one without trees): a tree stands for
//   10 / (0.005454 DBH^2) / 4 trees per acre
//     WO 12.0 x 2: 2 x 10 / 0.785376 / 4  = 6.3664  crown 35 % -> 3.5
//     BO 14.0 x 1:     10 / 1.068984 / 4  = 2.3387  crown 4.0
//     shortleaf pine 10.0 x 3: 3 x 10 / 0.5454 / 4 = 13.7514
//     black gum 8.0 x 1, dead: 10 / 0.349056 / 4 = 7.1622 (not standing)
//     QUAL 16.0 x 1:   10 / 1.396224 / 4  = 1.7906
//     standing trees per acre 24.2471; basal area 7 trees x 10 / 4 = 17.5
//   OZ-2, fixed plots of 0.05 acre, 2 points: a tree stands for 10
//     northern red oak 10.0 x 2: 20; PO 6.0 x 4: 40 (crown 50 %); PO 6.0
//     x 1 cut: 10; standing 60 trees per acre, basal area 20 x 0.5454 +
//     40 x 0.196344 = 18.7618
TEST(Import, ReadsAnOzarkCruiseAsForestersKeyIt) {
  const char* trees =
      "Stand,Point,Spp,DBH,Tally,Crown %,Status,Notes,,\n"
      "OZ-1,1,WO,12.0,2,35,L,,,\n"
      "OZ-1,1,BO,14.0,1,40,live,,,\n"
      "OZ-1,2,shortleaf pine,10.0,3,,L,,,\n"
      "OZ-1,2,black gum,8.0,1,,D,fire scar,,\n"
      "OZ-1,3,QUAL,16.0,1,,L,,,\n"
      "OZ-2,1,northern red oak,10.0,2,,L,,,\n"
      "OZ-2,1,PO,6.0,4,50,L,,60,\n"
      "OZ-2,2,po,6.0,1,,C,,,\n";
  const char* stands =
      "Stand,Tract,Year,Age,Site_Group,SI,BAF,Plot_Acres,Points\n"
      "OZ-1,Ozark tract,2024,70,20,60,10,,4\n"
      "OZ-2,Ozark tract,2024,45,20,60,,0.05,2\n";
  ImportDefaults d;
  d.names = &ShippedNames();
  const ImportResult r = ReadCruise(ShippedTable(), trees, stands, d);
  ASSERT_EQ(r.messages.size(), 0u) << AllMessages(r);
  // The heading-less column that holds a figure is named too.
  EXPECT_EQ(r.notRead, std::vector<std::string>{"TREES.CSV: columns not read: Notes, (column 9, no heading)"});
  const struct {
    const char* id;
    double tpa, ba;
    std::vector<std::tuple<int, double, double, int>> records;  // KELD, TPA, crown, status
  } want[] = {
      {"OZ-1", 24.2471, 17.5,
       {{110, 13.7514, 0, kLive}, {693, 7.1622, 0, kDead}, {802, 6.3664, 3.5, kLive},
        {802, 1.7906, 0, kLive}, {837, 2.3387, 4.0, kLive}}},
      {"OZ-2", 60.0, 18.7618, {{833, 20, 0, kLive}, {835, 40, 5.0, kLive}, {835, 10, 0, kCut}}},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.id);
    const ImportedStand* s = FindStand(r, w.id);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->tpa, w.tpa, 0.05);
    EXPECT_NEAR(s->ba, w.ba, 0.05);
    ReadBack b(*s, ShippedTable());
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.p().trees.NUMTRS, static_cast<int>(w.records.size()));
    EXPECT_EQ(b.p().hdr.property, "Ozark tract     ");
    for (int i = 1; i <= b.p().trees.NUMTRS; ++i) {
      const auto [keld, tpa, crown, status] = w.records[i - 1];
      const TreeRecord& t = b.p().trees.at(i);
      EXPECT_EQ(t.KELD, keld) << i;
      EXPECT_NEAR(t.TPA, tpa, 0.1) << i;
      if (crown > 0) {
        EXPECT_FLOAT_EQ(t.CR, static_cast<float>(crown)) << i;
      }
      EXPECT_EQ(t.STAT, status) << i;
    }
  }
}

// The cruise of a stand whose plot column is not read: one plot counted,
// and the stand refused with its figures and the likely causes; with the
// plots read it is a stand like any other.
TEST(Import, RefusesAnImplausibleStandNamingItsLikelyCauses) {
  std::string trees = "stand,Plot #,species,dbh\n";
  for (int plot = 1; plot <= 3; ++plot)
    for (int k = 0; k < 9; ++k) trees += "S," + std::to_string(plot) + ",802,12\n";
  ImportDefaults d{2024, 50, 20, 65.0f, 10.0f, std::nullopt};
  ImportResult r = ReadCruise(Species(), trees, "", d);
  ASSERT_EQ(r.messages.size(), 1u) << AllMessages(r);
  // 27 trees x BAF 10 on 1 plot = 270 sq ft; 27 x 12.7324 = 343.8 trees.
  EXPECT_EQ(r.messages[0].Text(),
            "TREES.CSV, line 2, column stand: \"S\" expands to 270.0 sq ft of basal area and 343.8 "
            "trees per acre, more than the 250 sq ft (--max-basal-area) a stand may hold per acre; "
            "likely causes: the plots counted (1, as TREES.CSV has no plot column), the factor used "
            "(BAF 10), the columns not read (Plot #)");
  EXPECT_TRUE(Refused(r, "S"));
  d.maxTrees = 300;
  d.maxBasalArea = 300;
  r = ReadCruise(Species(), trees, "", d);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].rule.find("more than the 300 trees (--max-trees) a stand may hold"), std::string::npos)
      << r.messages[0].rule;
  d.maxTrees = 5000;
  size_t at = 0;
  while ((at = trees.find("Plot #")) != std::string::npos) trees.replace(at, 6, "Point");
  r = ReadCruise(Species(), trees, "", d);
  ASSERT_EQ(r.messages.size(), 0u) << AllMessages(r);
  EXPECT_NEAR(r.stands.at(0).ba, 90.0, 0.05);  // 27 x 10 / 3
}

// A flat file gives the stand's plots on every line: 4 points of which 3
// name trees, so 6 trees x BAF 10 / 4 = 15 sq ft; plots that differ from
// line to line, or from STANDS.CSV, are refused.
TEST(Import, TakesTheStandsPlotsFromItsTreeLines) {
  ImportDefaults d{2024, 50, 20, 65.0f, 10.0f, std::nullopt};
  const std::string head = "Stand,Point,Points,Spp,DBH,Tally\n";
  ImportResult r = ReadCruise(Species(), head + "A,1,4,802,10,2\nA,2,4,802,12,3\nA,3,4,833,14,1\n", "", d);
  ASSERT_EQ(r.stands.size(), 1u) << AllMessages(r);
  EXPECT_NEAR(r.stands[0].tallyBa, 15.0, 1e-3);
  ASSERT_TRUE(r.stands[0].cruise);
  EXPECT_EQ(r.stands[0].cruise->plots, 4);
  r = ReadCruise(Species(), head + "A,1,4,802,10,2\nA,2,5,802,12,3\n", "", d);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].Text(),
            "TREES.CSV, line 3, column Points: \"5\" differs from the 4 plots of the stand on line 2");
  r = ReadCruise(Species(), head + "A,1,4,802,10,2\n", "stand,plots\nA,3\n", d);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].Text(),
            "STANDS.CSV, line 2, column plots: \"3\" differs from the 4 plots of TREES.CSV, line 2");
}

// Names foresters share between species are refused with the candidates;
// a user's aliases decide them, and win over the names table.
TEST(Import, AmbiguousNamesAndTheUsersAliases) {
  const std::string trees = "stand,species,dbh,tpa\nA,hickory,10,5\nB,red oak,10,5\nC,SO,10,5\n"
                            "D,WO,10,5\n";
  ImportDefaults d{2024, 50, 20, 65.0f, std::nullopt, std::nullopt};
  d.names = &ShippedNames();
  ImportResult r = ReadCruise(ShippedTable(), trees, "", d);
  const std::string all = AllMessages(r);
  EXPECT_NE(all.find("TREES.CSV, line 2, column species: \"hickory\" could be any of 402 BITTERNUT "
                     "HK, 403 PIGNUT HICK, 405 SHELLBARK HK, 407 SHAGBARK HK, 408 BLACK HICK, 409 "
                     "MOCKERNUT HK; give the code, or name it in a --species-names file (name,code)"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("\"red oak\" could be any of 812 S. RED OAK, 833 N. RED OAK;"), std::string::npos) << all;
  EXPECT_NE(all.find("\"SO\" is not a code, alpha code, PLANTS symbol or name of the species table"),
            std::string::npos)
      << all;
  EXPECT_NE(FindStand(r, "D"), nullptr);

  SpeciesNames mine = ShippedNames();
  std::vector<ImportMessage> errors;
  ASSERT_TRUE(mine.ReadAliases("Name,Code\nhickory,407\nred oak,812\nS.O.,806\nWO,833\n", "MINE.CSV",
                               ShippedTable(), errors));
  d.names = &mine;
  r = ReadCruise(ShippedTable(), trees, "", d);
  ASSERT_EQ(r.messages.size(), 0u) << AllMessages(r);
  for (const auto& [id, keld] : {std::pair{"A", 407}, {"B", 812}, {"C", 806}, {"D", 833}}) {
    ReadBack b(*FindStand(r, id), ShippedTable());
    EXPECT_EQ(b.p().trees.at(1).KELD, keld) << id;
  }
  // An alias file of codes the table lacks, or of one name twice, is wrong.
  SpeciesNames bad;
  errors.clear();
  EXPECT_FALSE(bad.ReadAliases("name,code\nfoo,999\nbar,802\nBAR,833\n", "BAD.CSV", ShippedTable(), errors));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].Text(), "BAD.CSV, line 2, column code: \"999\" is not a KELD code of the species table");
  EXPECT_EQ(errors[1].Text(), "BAD.CSV, line 4, column name: \"BAR\" is given code 802 on line 3 already");
}

// A nested design: trees below the break DBH of 5.0 inches on fixed plots
// of 1/50 acre, the others by a BAF 20 prism, 2 points; worked by hand:
//   131 3.0 in x 4, below the break: 4 x 50 / 2          = 100.0
//   131 5.0 in x 1, at the break, by prism: 20 / 0.13635 / 2 = 73.3407
//   802 12.0 in x 1: 20 / 0.785376 / 2                     = 12.7328
//   trees per acre 186.0735; basal area 100 x 0.049086 + 2 x 20 / 2 = 24.9086
TEST(Import, ExpandsANestedDesignAsWorkedByHand) {
  const char* trees = "stand,plot,species,dbh,count\nN,1,131,3.0,4\nN,1,131,5.0,1\nN,2,802,12.0,1\n";
  const char* stands = "stand,year,age,site_group,site_index,baf,plot_acres,break_dbh\n"
                       "N,2024,30,1,70,20,0.02,5\n";
  const ImportResult r = ReadCruise(Species(), trees, stands, {});
  ASSERT_EQ(r.messages.size(), 0u) << AllMessages(r);
  const ImportedStand& s = r.stands.at(0);
  EXPECT_NEAR(s.tallyTpa, 186.0735, 0.001);
  EXPECT_NEAR(s.tallyBa, 24.9086, 0.001);
  ReadBack b(s);
  ASSERT_EQ(b.p().trees.NUMTRS, 3);
  EXPECT_NEAR(b.p().trees.at(1).TPA, 100.0, 0.05);
  EXPECT_NEAR(b.p().trees.at(2).TPA, 73.3407, 0.1);  // rounded keeping the stand's sum
  EXPECT_NEAR(b.p().trees.at(3).TPA, 12.7, 0.05);
  // The same design from the command line.
  ImportDefaults d{2024, 30, 1, 70.0f, 20.0f, 0.02f};
  d.breakDbh = 5;
  const ImportResult again = ReadCruise(Species(), trees, "", d);
  ASSERT_EQ(again.stands.size(), 1u) << AllMessages(again);
  EXPECT_EQ(again.stands[0].text, s.text);
  // A tree at a break DBH that no float holds exactly is still at it, so
  // by prism (a float 4.3 is 4.3000002, and a 4.3-inch tree once fell
  // below it): on 1 point, 802 4.3 in x 1: 20 / (0.005454 x 18.49) =
  // 198.3252; 802 4.2 in x 1, below, on 1/100 acre: 100.
  d.plotAcres = 0.01f;
  d.breakDbh = 4.3f;
  for (const char* stands : {"", "stand,baf,plot_acres,break_dbh\nN,20,0.01,4.3\n"}) {
    SCOPED_TRACE(stands);
    const ImportResult at = ReadCruise(Species(), "stand,species,dbh\nN,802,4.3\nN,802,4.2\n", stands, d);
    ASSERT_EQ(at.stands.size(), 1u) << AllMessages(at);
    EXPECT_NEAR(at.stands[0].tallyTpa, 298.3252, 1e-3);
  }
}

// Every refusal is shown, one message per column, value and rule, with
// its lines counted; never cut at 20.
TEST(Import, GroupsRefusalsByColumnAndValueAndShowsThemAll) {
  std::string trees = "stand,species,dbh,tpa\n";
  for (int k = 0; k < 7; ++k) trees += "A,XO,10,5\n";
  for (int k = 0; k < 25; ++k) trees += "B,802," + std::to_string(k) + "x,5\n";
  ImportDefaults d{2024, 50, 20, 65.0f, std::nullopt, std::nullopt};
  const ImportResult r = ReadCruise(Species(), trees, "", d);
  const std::vector<std::string> shown = GroupedMessages(r.messages);
  ASSERT_EQ(shown.size(), 26u);
  EXPECT_EQ(shown[0],
            "TREES.CSV, 7 lines (2, 3, 4, 5, 6, ...), column species: \"XO\" is not a KELD code, "
            "species name or abbreviation (the first 3 or more letters of one name) of the species "
            "table");
  EXPECT_EQ(shown[1], "TREES.CSV, line 9, column dbh: \"0x\" is not a number");
  EXPECT_EQ(shown[25], "TREES.CSV, line 33, column dbh: \"24x\" is not a number");
}

// Ids that the header's 8 characters would make alike keep apart.
TEST(Import, KeepsTheHeaderNamesOfStandsApart) {
  ImportDefaults d{2024, 50, 20, 65.0f, std::nullopt, std::nullopt};
  const ImportResult r = ReadCruise(Species(),
                                    "stand,species,dbh,tpa\nNorth 40 West,802,10,5\n"
                                    "North 40 East,802,10,5\nNorth 40,802,10,5\nNorth ~2,802,10,5\n",
                                    "", d);
  ASSERT_EQ(r.messages.size(), 0u) << AllMessages(r);
  const struct {
    const char* id;
    const char* header;
    const char* as;
  } want[] = {{"North 40", "North 40", ""},
              {"North 40 East", "North ~2", "North 40"},
              {"North 40 West", "North ~3", "North 40"},
              {"North ~2", "North ~4", "North 40 East"}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.id);
    const ImportedStand* s = FindStand(r, w.id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->header, w.header);
    EXPECT_EQ(s->headerAs, w.as);
    ReadBack b(*s);
    EXPECT_EQ(TrimRight(b.p().hdr.stand), w.header);
  }
}

// The file's own text reaches the terminal escaped wherever a message
// quotes it: a heading not read (and so among the likely causes of an
// implausible stand), and a stand id inside a rule.
TEST(Import, MessagesShowTheFilesTextEscaped) {
  ImportDefaults d{2024, 50, 20, 65.0f, std::nullopt, std::nullopt};
  ImportResult r = ReadCruise(Species(),
                              "stand,species,dbh,\"Plot\x1B[2J\"\n"
                              "\"A\xE2\x80\xAE" "B\",802,10,1\n",
                              "", d);
  EXPECT_EQ(r.notRead, std::vector<std::string>{"TREES.CSV: columns not read: Plot\\x1B[2J"});
  EXPECT_EQ(GroupedMessages(r.messages),
            std::vector<std::string>{"TREES.CSV, line 2: column tpa is empty, and stand A\\u{202E}B has neither "
                                     "baf nor plot_acres to expand its tally (STANDS.CSV, --baf or --plot-acres)"});
  d.baf = 250;
  r = ReadCruise(Species(), "stand,species,dbh,\"Plot\x1B[2J\"\nA,802,10,1\nA,802,10,2\n", "", d);
  ASSERT_EQ(r.messages.size(), 1u);
  const std::string shown = r.messages[0].Text();
  EXPECT_NE(shown.find("the columns not read (Plot\\x1B[2J)"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\x1B'), std::string::npos) << shown;
}

}  // namespace
}  // namespace vando
