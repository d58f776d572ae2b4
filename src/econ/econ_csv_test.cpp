/*
 * Runs complete evaluations on a test rig and reads the CSV files back as rows looked up by two of
 * their columns. The first test compares the five tables with one investment worked out by hand,
 * then checks that a second evaluation adds rows but no second header. The other test takes
 * investments for which some figure has no value and expects an empty field there. The diary and
 * the rates have to be set before RunAnalysis, which writes the files only when the csv switch is
 * on.
 */
#include "econ/econ_csv.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "econ/econ.h"
#include "econ/econ_test_rig.h"
#include "reports/csv_test_rows.h"

namespace vando {
namespace {

namespace fs = std::filesystem;
using testing::Num;
using testing::ReadRows;

// The worked example: cost 100 in 2000, revenue 150 in 2010, 5 % real over
// 11 years. By hand: q = 1.05^10 = 1.6288946, PV of the revenue 150 / q =
// 92.086985, NPV -7.913015; annuity factor 0.05 q / (q - 1) = 0.12950458
// and SEV factor q / (q - 1) = 2.5900915; IRR 1.5^(1/10) - 1 = 4.138 %.
TEST(CsvEconomics, WorkedExampleRowsAgainstHandFigures) {
  testing::EconRig rig;
  rig.p.csv = true;
  rig.Diary({{true, 2000, 100}, {false, 2010, 150}});
  rig.Real(5, 11);
  RunAnalysis(rig.p, false);
  RunAnalysis(rig.p, false);  // a second evaluation appends under the one header

  // The two named columns form the key, joined by a slash. Rows of the second evaluation carry the
  // same keys as those of the first, so 11 rows are expected here and not 22.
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
  // A year between the two activities: its own flows are 0 while the running totals still carry
  // the cost of 2000.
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
  // The net equals the revenue because no cost falls in 2010.
  EXPECT_NEAR(Num(last, "disc_net_dollars"), 92.086985f, 1e-3);

  auto profile = ReadRows("NPVPROFILE.CSV", "at_real_rate_pct", "table");
  // Rates from 0 to 50 % in steps of 2 make 26 rows.
  ASSERT_EQ(profile.size(), 26u);
  EXPECT_EQ(profile.at("0/NPV PROFILE").at("npv_dollars"), "50");
  // The divisors are 1.02^10 here and 1.5^10 below. At rate 0 nothing is discounted, and 150 - 100
  // leaves exactly 50.
  EXPECT_NEAR(Num(profile.at("2/NPV PROFILE"), "npv_dollars"), -100 + 150 / 1.2189944f, 1e-3);
  EXPECT_NEAR(Num(profile.at("50/NPV PROFILE"), "npv_dollars"), -100 + 150 / 57.665039f, 1e-3);
  EXPECT_EQ(profile.at("50/NPV PROFILE").at("at_nominal_rate_pct"), "50");  // no inflation

  auto perf = ReadRows("PERFORMANCE.CSV", "table", "rate_basis");
  ASSERT_EQ(perf.size(), 1u);
  const auto& r = perf.at("INVESTMENT PERFORMANCE ANALYSIS/REAL");
  EXPECT_NEAR(Num(r, "npv_dollars"), -7.913015f, 1e-3);
  EXPECT_NEAR(Num(r, "eai_dollars"), -7.913015f * 0.12950458f, 1e-4);
  EXPECT_NEAR(Num(r, "sev_dollars"), -7.913015f * 2.5900915f, 1e-3);
  // The discounted revenue over the discounted cost, 92.086985 / 100.
  EXPECT_NEAR(Num(r, "benefit_cost"), 0.92086985f, 1e-5);
  EXPECT_EQ(r.at("payback_years"), "");  // 92.09 never reaches 100
  EXPECT_EQ(r.at("irr_count"), "1");
  EXPECT_NEAR(Num(r, "irr1_real_pct"), 4.138f, 0.011);  // the search steps by 0.01
  // Without inflation the nominal rate is the real rate.
  EXPECT_EQ(r.at("irr1_nominal_pct"), r.at("irr1_real_pct"));
  for (const char* slot : {"irr2_real_pct", "irr2_nominal_pct", "irr5_real_pct", "irr5_nominal_pct"})
    EXPECT_EQ(r.at(slot), "") << slot;

  auto sens = ReadRows("SENSITIVITY.CSV", "entry", "kind");
  ASSERT_EQ(sens.size(), 2u);
  const auto& cost = sens.at("1/COST");
  EXPECT_EQ(cost.at("item"), "COST 1");
  // A tenth of the present value: 10 for the cost of 100 in the base year, 9.2087 for the revenue
  // worth 92.087.
  EXPECT_EQ(cost.at("npv_change_dollars"), "10");
  EXPECT_NEAR(Num(cost, "eai_change_dollars"), 1.2950458f, 1e-5);
  EXPECT_NEAR(Num(cost, "sev_change_dollars"), 25.900915f, 1e-4);
  const auto& revenue = sens.at("2/REVENUE");
  EXPECT_EQ(revenue.at("item"), "REVENUE 2");
  EXPECT_NEAR(Num(revenue, "npv_change_dollars"), 9.2086985f, 1e-4);
  EXPECT_NEAR(Num(revenue, "sev_change_dollars"), 9.2086985f * 2.5900915f, 1e-4);

  auto risk = ReadRows("RISK.CSV", "entry", "kind");
  ASSERT_EQ(risk.size(), 2u);
  // To lift the NPV from -7.913 to 0 the cost of 100 must fall by 7.913 %, or the revenue worth
  // 92.087 must rise by 8.593 %. The dollar change is 7.913 either way.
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
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(testing::CountOf(text, "property,"), 1) << file;
    // One line end for the header and one per row of both evaluations: CASHFLOW.CSV has 1 + 2 * 11
    // = 23.
    EXPECT_EQ(testing::CountOf(text, "\r\n"), 1 + 2 * count) << file;
  }
}

// Figures the screen cannot give are empty fields; the rest stay figures.
TEST(CsvEconomics, UndefinedFiguresAreEmptyFields) {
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
    if (c.inflation > 0) {
      // Equal discount and inflation rates cancel to a real rate of 0. The revenue of 150 grows by
      // 1.03^10 and is discounted by the same factor, which is why the NPV comes out at 50.
      e.nominal = true;
      e.discountRate = e.generalInflation = c.inflation;
      e.realRate = RealRate(c.inflation, c.inflation);
      // The diary was filled before the inflation rate was set, so its inflated amounts have to be
      // refigured.
      RecomputeInflated(e);
    }
    RunAnalysis(rig.p, false);
    auto rows = ReadRows(c.file, "entry", "table");
    ASSERT_FALSE(rows.empty()) << c.what;
    // Only the first row is compared: in the sensitivity and risk tables that is entry 1, the cost
    // in these cases.
    const auto& row = rows.begin()->second;
    // at() throws for an unknown column, so a misspelt name in a case fails the test instead of
    // passing as an empty field.
    for (const auto& [name, want] : c.fields) EXPECT_EQ(row.at(name), want) << c.what << ": " << name;
  }

  // Without --csv nothing is written.
  testing::EconRig plain;
  plain.Diary({{true, 2000, 100}, {false, 2010, 150}});
  plain.Real(5, 11);
  RunAnalysis(plain.p, false);
  // This also needs the rig to start without the files that the cases above wrote.
  EXPECT_FALSE(fs::exists("PERFORMANCE.CSV"));
  EXPECT_FALSE(fs::exists("CASHFLOW.CSV"));
}

}  // namespace
}  // namespace vando
