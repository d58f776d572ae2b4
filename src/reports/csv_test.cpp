/*
 * Runs the reports on small rigs with hand-worked figures and checks the rows they put out. Most
 * tests fill a rig, run one report or analysis, read the file back through ReadRows as maps from
 * column name to text, and compare cells as text or, through Num, as floats. Text comparison fixes
 * the exact digits written and is the one way to check an empty field. Because files are appended
 * to, the folder a test writes in must hold no rows from an earlier one.
 */
#include "reports/csv.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "econ/econ_test_rig.h"
#include "reports/report_test_rig.h"

namespace vando {
namespace {

namespace fs = std::filesystem;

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

// Rows of a file without quoted fields, by the values of two columns.
std::map<std::string, std::map<std::string, std::string>> ReadRows(
    const char* file, const char* key1 = "group", const char* key2 = "class") {
  // A file that is not there ends the loop at once and gives an empty map, so callers check the
  // number of rows before they look into them.
  std::ifstream in(file);
  std::string line;
  std::vector<std::string> names;
  std::map<std::string, std::map<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    // getline takes off the LF and leaves the CR, which would otherwise stay on the last column's
    // name and on each of its values.
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << file;
    line.pop_back();
    // Starting with one empty field and adding one at each comma keeps empty fields: "a,,b" gives
    // three, and a comma at the end gives an empty last one.
    std::vector<std::string> f(1);
    for (char c : line) {
      if (c == ',') {
        f.emplace_back();
      } else {
        f.back().push_back(c);
      }
    }
    // The first line gives the column names. A header repeated further down would be read as a row
    // of data.
    if (names.empty()) {
      names = f;
      continue;
    }
    EXPECT_EQ(f.size(), names.size()) << line;
    std::map<std::string, std::string> r;
    // EXPECT_EQ above reports a wrong field count but does not stop the test, so the loop is held
    // to the shorter of the two lists.
    for (std::size_t i = 0; i < f.size() && i < names.size(); ++i) r[names[i]] = f[i];
    // A later row with the same key pair replaces the earlier one, so equal rows from a repeated
    // run collapse and the map's size counts distinct keys, not lines. A key column the file lacks
    // gives an empty half of the key.
    rows[r[key1] + "/" + r[key2]] = r;
  }
  return rows;
}

// Throws when the column is missing or its field is empty, which fails the test, so fields meant
// to be empty are compared as text instead.
float Num(const std::map<std::string, std::string>& r, const char* name) {
  return std::stof(r.at(name));
}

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

// Class limits of 100 and more, which the screen's four columns show as
// asterisks, and float noise: the file holds each label and figure as the
// number it is. (Labels were once "0.0-****" and "****+", and a mean DBH of
// 4.9 was "4.8999996".)
TEST(Csv, LargeClassLimitsAndFloatNoiseAreWrittenAsNumbers) {
  ScratchFolder scratch;
  testing::Rig rig;
  rig.p.csv = true;
  // A label's upper end is the next limit less 0.1, so these limits give 199.9 and 1500.4, and the
  // open class has a lower end only.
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
  // Columns that may hold words. In the others every character must be a digit, a point or a sign,
  // so asterisks fail, and so does the "e" of an exponent. The signs also let class labels such as
  // "0.0-199.9" and "1500.5+" pass, and an empty field passes too.
  const std::set<std::string> words = {"property", "stand", "report", "group", "group_name", "class"};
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

// The worked example: cost 100 in 2000, revenue 150 in 2010, 5 % real over
// 11 years. By hand: q = 1.05^10 = 1.6288946, PV of the revenue 150 / q =
// 92.086985, NPV -7.913015; annuity factor 0.05 q / (q - 1) = 0.12950458
// and SEV factor q / (q - 1) = 2.5900915; IRR 1.5^(1/10) - 1 = 4.138 %.
TEST(CsvEconomics, WorkedExampleRowsAgainstHandFigures) {
  testing::EconRig rig;
  rig.p.csv = true;
  // Each entry is a cost flag, a year and an amount: true makes it a cost, false a revenue.
  rig.Diary({{true, 2000, 100}, {false, 2010, 150}});
  rig.Real(5, 11);
  RunAnalysis(rig.p, false);
  RunAnalysis(rig.p, false);  // a second evaluation appends under the one header

  // The file holds 22 rows by now, but both evaluations give the same keys, so the map has the 11
  // periods 0 to 10, for 2000 to 2010.
  auto cash = ReadRows("CASHFLOW.CSV", "period", "table");
  ASSERT_EQ(cash.size(), 11u);
  const auto& first = cash.at("0/ANNUAL CASH FLOW PATTERN");
  EXPECT_EQ(first.at("stand"), "ECON 1");
  EXPECT_EQ(first.at("year"), "2000");
  EXPECT_EQ(first.at("cycle"), "0");
  EXPECT_EQ(first.at("base_year"), "2000");
  EXPECT_EQ(first.at("length_years"), "11");
  EXPECT_EQ(first.at("rate_basis"), "REAL");
  EXPECT_EQ(first.at("discount_rate_pct"), "5");
  EXPECT_EQ(first.at("cash_year"), "2000");
  EXPECT_EQ(first.at("cost_dollars"), "100");
  EXPECT_EQ(first.at("net_dollars"), "-100");
  EXPECT_EQ(first.at("disc_cost_dollars"), "100");
  // A year without entries still has its row: nothing moves in it, and the running totals carry
  // the 100 spent in 2000.
  const auto& mid = cash.at("5/ANNUAL CASH FLOW PATTERN");
  EXPECT_EQ(mid.at("cash_year"), "2005");
  EXPECT_EQ(mid.at("net_dollars"), "0");
  EXPECT_EQ(mid.at("cum_cost_dollars"), "100");
  EXPECT_EQ(mid.at("cum_net_dollars"), "-100");
  const auto& last = cash.at("10/ANNUAL CASH FLOW PATTERN");
  EXPECT_EQ(last.at("cash_year"), "2010");
  EXPECT_EQ(last.at("revenue_dollars"), "150");
  EXPECT_EQ(last.at("cum_revenue_dollars"), "150");
  EXPECT_EQ(last.at("cum_net_dollars"), "50");
  EXPECT_NEAR(Num(last, "disc_revenue_dollars"), 92.086985f, 1e-3);
  EXPECT_NEAR(Num(last, "disc_net_dollars"), 92.086985f, 1e-3);

  auto profile = ReadRows("NPVPROFILE.CSV", "at_real_rate_pct", "table");
  // 26 rates from 0 to 50 per cent, as steps of 2 give. At 0 nothing is discounted and the NPV is
  // 150 - 100 = 50; the divisors below are 1.02^10 and 1.5^10.
  ASSERT_EQ(profile.size(), 26u);
  EXPECT_EQ(profile.at("0/NPV PROFILE").at("npv_dollars"), "50");
  EXPECT_NEAR(Num(profile.at("2/NPV PROFILE"), "npv_dollars"), -100 + 150 / 1.2189944f, 1e-3);
  EXPECT_NEAR(Num(profile.at("50/NPV PROFILE"), "npv_dollars"), -100 + 150 / 57.665039f, 1e-3);
  EXPECT_EQ(profile.at("50/NPV PROFILE").at("at_nominal_rate_pct"), "50");  // no inflation

  auto perf = ReadRows("PERFORMANCE.CSV", "table", "rate_basis");
  ASSERT_EQ(perf.size(), 1u);
  const auto& r = perf.at("INVESTMENT PERFORMANCE ANALYSIS/REAL");
  EXPECT_NEAR(Num(r, "npv_dollars"), -7.913015f, 1e-3);
  // About -1.025 a year, and -20.495 for the SEV on the next line.
  EXPECT_NEAR(Num(r, "eai_dollars"), -7.913015f * 0.12950458f, 1e-4);
  EXPECT_NEAR(Num(r, "sev_dollars"), -7.913015f * 2.5900915f, 1e-3);
  EXPECT_NEAR(Num(r, "benefit_cost"), 0.92086985f, 1e-5);
  EXPECT_EQ(r.at("payback_years"), "");  // 92.09 never reaches 100
  EXPECT_EQ(r.at("irr_count"), "1");
  EXPECT_NEAR(Num(r, "irr1_real_pct"), 4.138f, 0.011);  // the search steps by 0.01
  EXPECT_EQ(r.at("irr1_nominal_pct"), r.at("irr1_real_pct"));
  // One rate was found, so the slots after the first stay empty rather than 0, which could be read
  // as a rate.
  for (const char* slot : {"irr2_real_pct", "irr2_nominal_pct", "irr5_real_pct", "irr5_nominal_pct"})
    EXPECT_EQ(r.at(slot), "") << slot;

  // Each row is the effect of a 10 % change in one entry's present value: 10 for the cost of 100
  // and 9.2086985 for the revenue. The EAI and SEV changes are that amount times the two factors.
  auto sens = ReadRows("SENSITIVITY.CSV", "entry", "kind");
  ASSERT_EQ(sens.size(), 2u);
  const auto& cost = sens.at("1/COST");
  EXPECT_EQ(cost.at("item"), "COST 1");
  EXPECT_EQ(cost.at("npv_change_dollars"), "10");
  EXPECT_NEAR(Num(cost, "eai_change_dollars"), 1.2950458f, 1e-5);
  EXPECT_NEAR(Num(cost, "sev_change_dollars"), 25.900915f, 1e-4);
  const auto& revenue = sens.at("2/REVENUE");
  EXPECT_EQ(revenue.at("item"), "REVENUE 2");
  EXPECT_NEAR(Num(revenue, "npv_change_dollars"), 9.2086985f, 1e-4);
  EXPECT_NEAR(Num(revenue, "sev_change_dollars"), 9.2086985f * 2.5900915f, 1e-4);

  // Each row is the change in one entry that brings the NPV to 0. The cost would have to fall by
  // 7.913 of its 100, the revenue to rise by 7.913 on 92.087, or 8.593 %. The percentage carries
  // the direction; the dollar figure is positive in both rows.
  auto risk = ReadRows("RISK.CSV", "entry", "kind");
  ASSERT_EQ(risk.size(), 2u);
  EXPECT_NEAR(Num(risk.at("1/COST"), "percent_change_pct"), -7.913015f, 1e-3);
  EXPECT_NEAR(Num(risk.at("1/COST"), "dollar_change_dollars"), 7.913015f, 1e-3);
  EXPECT_NEAR(Num(risk.at("2/REVENUE"), "percent_change_pct"), 7.913015f / 92.086985f * 100, 1e-3);
  EXPECT_NEAR(Num(risk.at("2/REVENUE"), "dollar_change_dollars"), 7.913015f, 1e-3);

  // The second evaluation: every file holds one header and both sets of rows.
  const std::pair<const char*, int> perEvaluation[] = {
      {"CASHFLOW.CSV", 11}, {"NPVPROFILE.CSV", 26}, {"PERFORMANCE.CSV", 1},
      {"SENSITIVITY.CSV", 2}, {"RISK.CSV", 2}};
  for (const auto& [file, count] : perEvaluation) {
    std::ifstream in(file);
    // Counted in the raw text, since ReadRows would fold the two evaluations together. For
    // CASHFLOW.CSV that makes 1 + 2 x 11 = 23 line ends.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(testing::CountOf(text, "property,"), 1) << file;
    EXPECT_EQ(testing::CountOf(text, "\r\n"), 1 + 2 * count) << file;
  }
}

// Figures the screen cannot give are empty fields; the rest stay figures.
TEST(CsvEconomics, UndefinedFiguresAreEmptyFields) {
  // Payback counts years from 2000: 10 for the revenue of 2010, and with nothing to recover, the
  // year of the first revenue, so 3 for 2003 and 4 for 2004.
  struct Case {
    const char* what;
    std::initializer_list<testing::EconRig::Entry> diary;
    float inflation;  // nominal at the real rate 0 when above 0
    const char* file;
    std::map<std::string, std::string> fields;  // "" for an empty field
  } cases[] = {
      {"real rate 0: no SEV", {{true, 2000, 100}, {false, 2010, 150}}, 3, "PERFORMANCE.CSV",
       {{"sev_dollars", ""}, {"payback_years", "10"}, {"npv_dollars", "50"}}},
      {"real rate 0: no SEV change", {{true, 2000, 100}, {false, 2010, 150}}, 3, "SENSITIVITY.CSV",
       {{"sev_change_dollars", ""}, {"npv_change_dollars", "10"}, {"eai_change_dollars", "1"}}},
      {"no costs", {{false, 2003, 40}}, 0, "PERFORMANCE.CSV",
       {{"benefit_cost", ""}, {"payback_years", "3"}, {"irr_count", "0"}, {"irr1_real_pct", ""}}},
      {"no cost cash flows", {{true, 2003, 0}, {false, 2004, 10}}, 0, "PERFORMANCE.CSV",
       {{"benefit_cost", ""}, {"payback_years", "4"}}},
      {"no revenues", {{true, 2000, 40}}, 0, "PERFORMANCE.CSV",
       {{"benefit_cost", "0"}, {"payback_years", ""}, {"npv_dollars", "-40"}}},
      {"NPV of 0: no risk figures", {{true, 2000, 100}, {false, 2000, 100}}, 0, "RISK.CSV",
       {{"percent_change_pct", ""}, {"dollar_change_dollars", ""}, {"item", "COST 1"}}},
  };
  for (const Case& c : cases) {
    testing::EconRig rig;
    rig.p.csv = true;
    rig.Diary(c.diary);
    rig.Real(5, 11);
    EconSettings& e = rig.p.econ;
    // Discounting at the inflation rate itself leaves a real rate of 0, where the SEV factor q /
    // (q - 1) divides by zero. The EAI change is still defined: 10 dollars spread over the 10
    // years between first and last period is 1. The recomputation comes after all three rates are
    // set.
    if (c.inflation > 0) {
      e.nominal = true;
      e.discountRate = e.generalInflation = c.inflation;
      e.realRate = RealRate(c.inflation, c.inflation);
      RecomputeInflated(e);
    }
    RunAnalysis(rig.p, false);
    auto rows = ReadRows(c.file, "entry", "table");
    ASSERT_FALSE(rows.empty()) << c.what;
    // The map is sorted by key, so this is entry 1 where the file has a row per entry, and the
    // single row in PERFORMANCE.CSV.
    const auto& row = rows.begin()->second;
    for (const auto& [name, want] : c.fields) EXPECT_EQ(row.at(name), want) << c.what << ": " << name;
  }

  // Without --csv nothing is written.
  testing::EconRig plain;
  plain.Diary({{true, 2000, 100}, {false, 2010, 150}});
  plain.Real(5, 11);
  RunAnalysis(plain.p, false);
  EXPECT_FALSE(fs::exists("PERFORMANCE.CSV"));
  EXPECT_FALSE(fs::exists("CASHFLOW.CSV"));
}

}  // namespace
}  // namespace vando
