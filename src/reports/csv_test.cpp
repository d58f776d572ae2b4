#include "reports/csv.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "reports/report_test_rig.h"

namespace vando {
namespace {

namespace fs = std::filesystem;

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
  fs::path home = fs::current_path();
  fs::path dir = fs::temp_directory_path() / ("vando-csv-test-" + std::to_string(getpid()));
  ScratchFolder() {
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  ~ScratchFolder() {
    fs::current_path(home);
    fs::remove_all(dir);
  }
};

// Rows of a file without quoted fields, by the values of two columns.
std::map<std::string, std::map<std::string, std::string>> ReadRows(
    const char* file, const char* key1 = "group", const char* key2 = "class") {
  std::ifstream in(file);
  std::string line;
  std::vector<std::string> names;
  std::map<std::string, std::map<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << file;
    line.pop_back();
    std::vector<std::string> f(1);
    for (char c : line) {
      if (c == ',') {
        f.emplace_back();
      } else {
        f.back().push_back(c);
      }
    }
    if (names.empty()) {
      names = f;
      continue;
    }
    EXPECT_EQ(f.size(), names.size()) << line;
    std::map<std::string, std::string> r;
    for (std::size_t i = 0; i < f.size() && i < names.size(); ++i) r[names[i]] = f[i];
    rows[r[key1] + "/" + r[key2]] = r;
  }
  return rows;
}

float Num(const std::map<std::string, std::string>& r, const char* name) {
  return std::stof(r.at(name));
}

// Three classes, two listed groups and a cut; figures worked by hand:
// BA = DBH^2 x TPA x 0.005454, QMD = sqrt(BA / (TPA x 0.005454)).
TEST(Csv, ConditionsRowsCarryEveryCellAndTotal) {
  ScratchFolder scratch;
  testing::Rig rig;
  rig.p.csv = true;
  rig.Classes({5, 11, kOpenClass});
  rig.Add(1, 110, 4, 10, kLive, 20, 0.2f);
  rig.Add(2, 110, 8, 5, kLive, 20, 0.3f);
  rig.Add(3, 802, 12, 2, kLive, 20, 0.1f);
  rig.Add(4, 802, 14, 1, kCut, 20, 0, 2000);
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
  EXPECT_FLOAT_EQ(Num(pine1, "live_ba_sqft"), 0.87264f);
  EXPECT_FLOAT_EQ(Num(pine1, "qmd_in"), 4);
  EXPECT_EQ(rows.at("1/2").at("class_dbh"), "5.0-10.9");
  EXPECT_EQ(rows.at("1/3").at("class_dbh"), "11.0+");
  EXPECT_FLOAT_EQ(Num(rows.at("1/3"), "live_tpa"), 0);
  const auto& pine = rows.at("1/ALL");
  EXPECT_FLOAT_EQ(Num(pine, "live_tpa"), 15);
  EXPECT_NEAR(Num(pine, "mean_dbh_in"), 80.0f / 15, 1e-5);
  EXPECT_NEAR(Num(pine, "qmd_in"), std::sqrt(32.0f), 1e-5);
  EXPECT_NEAR(Num(pine, "cai_in_per_year"), 3.5f / 15, 1e-6);
  const auto& oak3 = rows.at("2/3");
  EXPECT_EQ(oak3.at("group_name"), "WHITE OAK");
  EXPECT_FLOAT_EQ(Num(oak3, "live_ba_sqft"), 1.570752f);
  EXPECT_FLOAT_EQ(Num(oak3, "cut_tpa"), 1);
  EXPECT_FLOAT_EQ(Num(oak3, "cut_ba_sqft"), 1.068984f);
  EXPECT_FLOAT_EQ(Num(rows.at("ALL/2"), "live_tpa"), 5);
  EXPECT_EQ(rows.at("ALL/2").at("group_name"), "ALL SPECIES");
  const auto& stand = rows.at("ALL/ALL");
  EXPECT_EQ(stand.at("group_name"), "STAND TOTALS");
  EXPECT_FLOAT_EQ(Num(stand, "live_tpa"), 17);
  EXPECT_NEAR(Num(stand, "live_ba_sqft"), 4.188672f, 1e-5);
  EXPECT_NEAR(Num(stand, "mean_dbh_in"), 104.0f / 17, 1e-5);
  EXPECT_NEAR(Num(stand, "qmd_in"), std::sqrt(768.0f / 17), 1e-5);
  EXPECT_FALSE(rows.count("3/1"));  // red maple has no trees
}

// A harvest in cycle 1: its cut row carries what was removed, with the
// quadratic mean diameter of the trees cut.
TEST(Csv, SummaryRowsFollowTheCyclesAndTheirHarvests) {
  ScratchFolder scratch;
  testing::Rig rig;
  ProjectionSummary& s = rig.p.st.summary;
  auto row = [](int year, float tpa, float dbh, float ba) {
    SummaryRow r;
    r.year = year;
    r.age = year - 1960;
    r.v = {tpa, dbh, ba, 3, 100, 500, 200, 200 / 79.0f, 4, 50};
    return r;
  };
  s.row[0] = row(2000, 300, 6, 80);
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
  EXPECT_NEAR(Num(cut, "qmd_in"), std::sqrt(40 / (100 * 0.005454f)), 1e-5);
  EXPECT_FLOAT_EQ(Num(cut, "pulp_cords"), 200 / 79.0f);
  EXPECT_FLOAT_EQ(Num(cut, "residue_cuft"), 50);  // value 10 of the row
  EXPECT_FLOAT_EQ(Num(cut, "residue_tons"), 4);   // value 9
  EXPECT_FLOAT_EQ(Num(rows.at("1/AFTER"), "mean_dbh_in"), 7.5f);
}

}  // namespace
}  // namespace vando
