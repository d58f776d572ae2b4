#include "reports/csv.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "reports/csv_test_rows.h"
#include "reports/report_test_rig.h"

namespace vando {
namespace {

namespace fs = std::filesystem;
using testing::Num;
using testing::ReadRows;

// The quoted cases keep their comma or line end as it is inside the quotes, and only a quote mark
// is doubled: 12" PINE becomes "12"" PINE". Spaces and an empty string call for no quotes, while a
// lone CR does.
TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"OAKHICK", "OAKHICK"},
      {"", ""},
      {"AFTER MANAGEMENT", "AFTER MANAGEMENT"},
      {"OZARK, UPLANDS", "\"OZARK, UPLANDS\""},
      {"12\" PINE", "\"12\"\" PINE\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

// The files are written in the working folder: each test gets its own.
struct ScratchFolder {
  // Member initializers run before the constructor body, so this records the folder the test
  // started in, before the body moves away from it.
  fs::path home = fs::current_path();
  // The process id keeps test programs running side by side apart. Within one process each test
  // gets the same path again, so the destructor has to remove the files or the next test would
  // append to them.
  fs::path dir = fs::temp_directory_path() / ("vando-csv-test-" + std::to_string(getpid()));
  ScratchFolder() {
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  ~ScratchFolder() {
    // Step out before removing: some platforms refuse to delete the current folder, and a later
    // current_path() would fail in one that is gone.
    fs::current_path(home);
    fs::remove_all(dir);
  }
};

// Three classes, two listed groups and a cut; figures worked by hand:
// BA = DBH^2 x TPA x 0.005454, QMD = sqrt(BA / (TPA x 0.005454)).
TEST(Csv, ConditionsRowsCarryEveryCellAndTotal) {
  ScratchFolder scratch;
  testing::Rig rig;
  rig.p.csv = true;
  // The trees of 4, 8 and 12 inches fall one into each class: below 5, 5 up to 11, and 11 or more.
  // The 14 inch tree joins the last.
  rig.Classes({5, 11, kOpenClass});
  rig.Add(1, 110, 4, 10, kLive, 20, 0.2f);
  rig.Add(2, 110, 8, 5, kLive, 20, 0.3f);
  rig.Add(3, 802, 12, 2, kLive, 20, 0.1f);
  // Cut in 2000, the rig's report year, so it counts in the cut columns and not among the live
  // trees: the stand's live figure stays 10 + 5 + 2 = 17.
  rig.Add(4, 802, 14, 1, kCut, 20, 0, 2000);
  // The title comes padded to the 25 columns of the printed page, and the report column is
  // expected without the padding.
  StandReport(rig.p, "INITIAL CONDITIONS       ");
  EXPECT_FALSE(fs::exists("VOLUMES.CSV"));  // volumes off
  auto rows = ReadRows("CONDITIONS.CSV");
  // 2 groups x 3 classes, 2 group totals, 3 class totals, the stand.
  ASSERT_EQ(rows.size(), 12u);
  const auto& pine1 = rows.at("1/1");
  EXPECT_EQ(pine1.at("property"), "TEST FOREST");
  EXPECT_EQ(pine1.at("stand"), "OZARK 1");
  EXPECT_EQ(pine1.at("year"), "2000");
  EXPECT_EQ(pine1.at("cycle"), "0");
  EXPECT_EQ(pine1.at("report"), "INITIAL CONDITIONS");
  EXPECT_EQ(pine1.at("group_name"), "PINE");
  EXPECT_EQ(pine1.at("class_dbh"), "0.0-4.9");
  EXPECT_EQ(pine1.at("site_index"), "60");
  EXPECT_FLOAT_EQ(Num(pine1, "live_tpa"), 10);
  // 4^2 x 10 x 0.005454 = 0.87264. With one diameter in the cell, the quadratic mean below is that
  // diameter, 4.
  EXPECT_FLOAT_EQ(Num(pine1, "live_ba_sqft"), 0.87264f);
  EXPECT_FLOAT_EQ(Num(pine1, "qmd_in"), 4);
  EXPECT_EQ(rows.at("1/2").at("class_dbh"), "5.0-10.9");
  EXPECT_EQ(rows.at("1/3").at("class_dbh"), "11.0+");
  // A listed group has a row for each class, with zeros where no tree falls.
  EXPECT_FLOAT_EQ(Num(rows.at("1/3"), "live_tpa"), 0);
  const auto& pine = rows.at("1/ALL");
  EXPECT_FLOAT_EQ(Num(pine, "live_tpa"), 15);
  // Means are weighted by trees per acre: (4 x 10 + 8 x 5) / 15 for DBH and (0.2 x 10 + 0.3 x 5) /
  // 15 for CAI. The quadratic mean is the root of (16 x 10 + 64 x 5) / 15 = 32.
  EXPECT_NEAR(Num(pine, "mean_dbh_in"), 80.0f / 15, 1e-5);
  EXPECT_NEAR(Num(pine, "qmd_in"), std::sqrt(32.0f), 1e-5);
  EXPECT_NEAR(Num(pine, "cai_in_per_year"), 3.5f / 15, 1e-6);
  const auto& oak3 = rows.at("2/3");
  EXPECT_EQ(oak3.at("group_name"), "WHITE OAK");
  // 144 x 2 x 0.005454 = 1.570752 and 196 x 0.005454 = 1.068984, each to six digits.
  EXPECT_EQ(oak3.at("live_ba_sqft"), "1.57075");
  EXPECT_FLOAT_EQ(Num(oak3, "cut_tpa"), 1);
  EXPECT_EQ(oak3.at("cut_ba_sqft"), "1.06898");
  EXPECT_FLOAT_EQ(Num(rows.at("ALL/2"), "live_tpa"), 5);
  EXPECT_EQ(rows.at("ALL/2").at("group_name"), "ALL SPECIES");
  const auto& stand = rows.at("ALL/ALL");
  EXPECT_EQ(stand.at("group_name"), "STAND TOTALS");
  EXPECT_FLOAT_EQ(Num(stand, "live_tpa"), 17);
  // 0.87264 + 1.74528 + 1.570752 from the three live records; the cut tree adds nothing. The means
  // below rest on the same 17 trees: 40 + 40 + 24 = 104 inches, and 160 + 320 + 288 = 768 square
  // inches.
  EXPECT_NEAR(Num(stand, "live_ba_sqft"), 4.188672f, 1e-5);
  EXPECT_NEAR(Num(stand, "mean_dbh_in"), 104.0f / 17, 1e-5);
  EXPECT_NEAR(Num(stand, "qmd_in"), std::sqrt(768.0f / 17), 1e-5);
  EXPECT_FALSE(rows.count("3/1"));  // red maple has no trees
}

// 300 trees of 6 in in group 2 (shortleaf pine on the guides): BA 58.9032,
// s = 0.005454 x 36 = 0.196344, just past the 6-inch points' slopes. By
// hand, A-line from (525, 103) to (415, 111): t = (103 - 0.196344 x 525) /
// (0.196344 x -110 - 8) = 0.0027232, BA 103.02179, 57.17548 %; B-line from
// (397, 78) to (311, 83): t = -0.0023500, (397.2021, 77.98825); SDI 300 x
// 0.6^1.605 = 132.1460. Only the stand totals row carries them.
TEST(Csv, StockingColumnsOnTheStandTotalsAndSummaryRows) {
  ScratchFolder scratch;
  testing::Rig rig;
  rig.p.csv = true;
  rig.Add(1, 802, 6, 300, kLive, 20);
  StandReport(rig.p, "INITIAL CONDITIONS       ");
  AppendCycleRow(rig.p);
  CsvProjectionSummary(rig.p);
  auto conditions = ReadRows("CONDITIONS.CSV");
  auto summary = ReadRows("SUMMARY.CSV", "cycle", "status");
  for (const auto* r : {&conditions.at("ALL/ALL"), &summary.at("0/BEFORE")}) {
    EXPECT_EQ(r->at("guide"), "SHORTLEAF PINE");
    EXPECT_NEAR(Num(*r, "stocking_pct"), 57.17548f, 1e-3);
    EXPECT_NEAR(Num(*r, "b_line_ba_sqft"), 77.98825f, 1e-3);
    EXPECT_NEAR(Num(*r, "b_line_tpa"), 397.2021f, 2e-3);
    EXPECT_NEAR(Num(*r, "sdi"), 132.1460f, 1e-3);
  }
  for (const char* column : {"guide", "stocking_pct", "b_line_ba_sqft", "b_line_tpa", "sdi"})
    EXPECT_EQ(conditions.at("2/1").at(column), "") << column;
}

// Class limits of 100 and more, which the screen's four columns show as
// asterisks, and float noise: the file holds each label and figure as the
// number it is. (Labels were once "0.0-****" and "****+", and a mean DBH of
// 4.9 was "4.8999996".)
TEST(Csv, LargeClassLimitsAndFloatNoiseAreWrittenAsNumbers) {
  ScratchFolder scratch;
  testing::Rig rig;
  rig.p.csv = true;
  rig.Classes({200, 1500.5f, kOpenClass});
  rig.Add(1, 110, 4.9f, 66, kLive, 20);
  rig.Add(2, 110, 250, 1, kLive, 20);
  rig.Add(3, 110, 2000, 0.5f, kLive, 20);
  StandReport(rig.p, "INITIAL CONDITIONS       ");
  auto rows = ReadRows("CONDITIONS.CSV");
  EXPECT_EQ(rows.at("1/1").at("class_dbh"), "0.0-199.9");
  EXPECT_EQ(rows.at("1/2").at("class_dbh"), "200.0-1500.4");
  EXPECT_EQ(rows.at("1/3").at("class_dbh"), "1500.5+");
  EXPECT_EQ(rows.at("ALL/3").at("class_dbh"), "1500.5+");
  EXPECT_EQ(rows.at("1/1").at("live_tpa"), "66");
  EXPECT_EQ(rows.at("1/1").at("mean_dbh_in"), "4.9");
  // 4.9^2 x 66 x 0.005454 = 8.6427356 sq ft; 250^2 x 0.005454 = 340.875.
  EXPECT_EQ(rows.at("1/1").at("live_ba_sqft"), "8.64274");
  EXPECT_EQ(rows.at("1/2").at("live_ba_sqft"), "340.875");
  // 2000^2 x 0.5 x 0.005454 = 10908.
  EXPECT_EQ(rows.at("1/3").at("live_ba_sqft"), "10908");
  const std::set<std::string> words = {"property", "stand",  "report", "group",
                                       "group_name", "class", "guide"};
  for (const auto& [key, row] : rows)
    for (const auto& [name, value] : row)
      if (!words.count(name) && value != "ALL") {
        EXPECT_EQ(value.find_first_not_of("0123456789.-+"), std::string::npos)
            << key << " " << name << " " << value;
      }
}

// A sink set on the program takes the rows, and no file is written.
TEST(Csv, TableSinkTakesTheRowsInPlaceOfTheFiles) {
  ScratchFolder scratch;
  // Keeps the file names in the order the calls arrive and adds up the rows of all calls. Each row
  // must be as wide as the header handed over with it.
  struct Recorder : TableSink {
    std::vector<std::string> files;
    std::size_t rows = 0, width = 0;
    void Rows(const std::string& file, const CsvRow& header, const std::vector<CsvRow>& r) override {
      files.push_back(file);
      rows += r.size();
      width = header.size();
      for (const CsvRow& row : r) EXPECT_EQ(row.size(), header.size()) << file;
    }
  } sink;
  testing::Rig rig;
  rig.p.csv = true;
  // The program holds a bare pointer, so the sink is declared ahead of the rig and outlives it.
  rig.p.tables = &sink;
  // Turns volumes on, so a second table follows the conditions.
  rig.p.opt.H = 1;
  rig.Add(1, 110, 4, 10, kLive, 20, 0.2f);
  StandReport(rig.p, "INITIAL CONDITIONS       ");
  EXPECT_EQ(sink.files, (std::vector<std::string>{"CONDITIONS.CSV", "VOLUMES.CSV"}));
  EXPECT_EQ(sink.rows, 4u);  // the pine group and the stand totals, in each table
  EXPECT_FALSE(fs::exists("CONDITIONS.CSV"));
  EXPECT_FALSE(fs::exists("VOLUMES.CSV"));
}

// A harvest in cycle 1: its cut row carries what was removed, with the
// quadratic mean diameter of the trees cut.
TEST(Csv, SummaryRowsFollowTheCyclesAndTheirHarvests) {
  ScratchFolder scratch;
  testing::Rig rig;
  ProjectionSummary& s = rig.p.st.summary;
  // Fills the ten values in summary order. Those after basal area are the same in every row, with
  // cords formed as 200 cubic feet of pulpwood over 79, so rows differ only in year, age and the
  // three figures passed in.
  auto row = [](int year, float tpa, float dbh, float ba) {
    SummaryRow r;
    r.year = year;
    r.age = year - 1960;
    r.v = {tpa, dbh, ba, 3, 100, 500, 200, 200 / 79.0f, 4, 50};
    return r;
  };
  s.row[0] = row(2000, 300, 6, 80);
  // The next three rows are one cycle before, during and after its harvest: 280 - 100 = 180 trees
  // and 100 - 40 = 60 square feet. The cut row has a mean DBH of 0, so its diameter can come only
  // from its trees and basal area.
  s.row[1] = row(2010, 280, 7, 100);
  s.row[2] = row(2010, 100, 0, 40);  // cut: 100 trees of 40 sq ft
  s.row[3] = row(2010, 180, 7.5f, 60);
  s.count = 4;
  s.mark[1] = 1;
  rig.p.st.cycle = 1;
  CsvProjectionSummary(rig.p);
  auto rows = ReadRows("SUMMARY.CSV", "cycle", "status");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows.at("0/BEFORE").at("year"), "2000");
  EXPECT_EQ(rows.at("1/BEFORE").at("age"), "50");
  const auto& cut = rows.at("1/CUT");
  EXPECT_FLOAT_EQ(Num(cut, "live_tpa"), 100);
  EXPECT_FLOAT_EQ(Num(cut, "ba_sqft"), 40);
  // 40 / 0.5454 = 73.34, whose root is 8.56 inches.
  EXPECT_NEAR(Num(cut, "qmd_in"), std::sqrt(40 / (100 * 0.005454f)), 1e-5);
  EXPECT_EQ(cut.at("pulp_cords"), "2.53165");  // 200 / 79 = 2.5316456, to six digits
  EXPECT_FLOAT_EQ(Num(cut, "residue_cuft"), 50);  // value 10 of the row
  EXPECT_FLOAT_EQ(Num(cut, "residue_tons"), 4);   // value 9
  EXPECT_FLOAT_EQ(Num(rows.at("1/AFTER"), "mean_dbh_in"), 7.5f);
}

}  // namespace
}  // namespace vando
