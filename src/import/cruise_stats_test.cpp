// Cruise statistics: Student's t against a printed table, and a stand of
// five plots against a calculation by hand.
#include "import/cruise_stats.h"

#include <gtest/gtest.h>

#include <cmath>

#include "import/import_test_rig.h"

namespace vando {
namespace {

// The 0.975 column of a printed t table (to three decimals).
TEST(CruiseStatistics, StudentTAsThePrintedTable) {
  const struct {
    int df;
    double t;
  } table[] = {{1, 12.706}, {2, 4.303}, {4, 2.776}, {9, 2.262}, {15, 2.131}, {29, 2.045},
               {30, 2.042}, {40, 2.021}, {50, 2.009}, {60, 2.000}, {80, 1.990}, {100, 1.984},
               {120, 1.980}, {1000, 1.962}, {100000, 1.960}};
  for (const auto& row : table) EXPECT_NEAR(StudentT95(row.df), row.t, 0.0006) << row.df;
}

// n = t^2 CV^2 / 10^2 with t at n - 1 degrees of freedom, the fewest n it
// allows. A CV of 30 % (t from the table): 37 plots need 9 x t(36)^2 =
// 9 x 2.028^2 = 37.02, too many; 38 need 9 x 2.026^2 = 36.95: 38 (the
// iteration from t(3) swings between 37 and 38). 5 %: 2 plots need
// 0.25 x 12.706^2 = 40.4, 3 need 0.25 x 4.303^2 = 4.6, 4 need 0.25 x
// 3.182^2 = 2.5: 4. 100 %: 386 need 100 x 1.9662^2 = 386.6, 387 need
// 386.55: 387.
TEST(CruiseStatistics, PlotsNeededForTenPercent) {
  EXPECT_EQ(PlotsNeeded(30), 38);
  EXPECT_EQ(PlotsNeeded(5), 4);
  EXPECT_EQ(PlotsNeeded(100), 387);
  EXPECT_EQ(PlotsNeeded(1), 2);  // never fewer than two
}

// Five plots of 0.1 acre, white oak of 14 inches tallied 3, 5, 4, 6, 2 and
// on the fifth a red maple of 6 inches; site index 64, the fixture's
// volume coefficients (every group: merchantable 50, 0.5, 0.00003, 3;
// sawlog board feet 300, 0.5, 0.00002, 3; sawlog at 12 inches, pulpwood at
// 6), worked by hand:
//   trees per plot 30, 50, 40, 60, 30: mean 42, squares 144 + 64 + 4 +
//   324 + 144 = 680, sd sqrt(680 / 4) = 13.0384, se 5.8310 (13.88 % of
//   the mean), t(4) = 2.776: 42 -/+ 16.187; CV 31.04 %: 39 plots need
//   9.6373 x t(38)^2 = 9.6373 x 2.0244^2 = 39.5, 40 need 9.6373 x
//   2.0227^2 = 39.43: 40.
//   a white oak: merchantable 50 x 64^0.5 x (1 - e^(-0.00003 x 14^3)) =
//   31.609 cu ft, sawlog 300 x 8 x (1 - e^(-0.00002 x 14^3)) = 128.16 bd
//   ft; a red maple: 400 x (1 - e^(-0.00003 x 216)) = 2.5836 cu ft of
//   pulpwood, no sawlog.
TEST(CruiseStatistics, FivePlotsAsWorkedByHand) {
  const char* trees =
      "stand,plot,species,dbh,count\n"
      "F,1,802,14,3\nF,2,802,14,5\nF,3,802,14,4\nF,4,802,14,6\nF,5,802,14,2\nF,5,316,6,1\n";
  ImportDefaults d{2024, 60, 20, 64.0f, std::nullopt, 0.1f};
  const ImportResult r = ReadCruise(FixtureTable(), trees, "", d);
  ASSERT_EQ(r.stands.size(), 1u) << AllMessages(r);
  ASSERT_TRUE(r.stands[0].cruise) << r.stands[0].noCruise;
  const CruiseStatistics& c = *r.stands[0].cruise;
  EXPECT_EQ(c.plots, 5);
  EXPECT_NEAR(c.t, 2.776, 0.0005);
  const FigureStatistics& tpa = c.figure[kFigTpa];
  EXPECT_NEAR(tpa.mean, 42, 1e-4);
  EXPECT_NEAR(tpa.sd, 13.0384, 1e-3);
  EXPECT_NEAR(tpa.sePct, 13.883, 1e-3);
  EXPECT_NEAR(tpa.low, 42 - 16.187, 3e-3);  // the printed t to three decimals
  EXPECT_NEAR(tpa.high, 42 + 16.187, 3e-3);
  EXPECT_EQ(tpa.plotsNeeded, 40);

  // The other figures from the per-plot values by hand.
  const double oakBa = 10 * 0.005454 * 196, mapleBa = 10 * 0.005454 * 36;
  const double oakMerch = 400 * (1 - std::exp(-0.00003 * 2744)), mapleMerch = 400 * (1 - std::exp(-0.00003 * 216));
  const double oakSaw = 2400 * (1 - std::exp(-0.00002 * 2744));
  EXPECT_NEAR(oakMerch, 31.609, 1e-3);
  EXPECT_NEAR(oakSaw, 128.16, 1e-2);
  const int oaks[] = {3, 5, 4, 6, 2};
  auto plotValues = [&](double perOak, double maple) {
    std::vector<double> v;
    for (int k = 0; k < 5; ++k) v.push_back(oaks[k] * 10 * perOak + (k == 4 ? maple : 0));
    return v;
  };
  const struct {
    CruiseFigure figure;
    std::vector<double> plots;
  } others[] = {{kFigBa, plotValues(oakBa / 10, mapleBa)},
                {kFigMerch, plotValues(oakMerch, 10 * mapleMerch)},
                {kFigSaw, plotValues(oakSaw, 0)}};
  for (const auto& o : others) {
    SCOPED_TRACE(o.figure);
    double mean = 0, squares = 0;
    for (double v : o.plots) mean += v / 5;
    for (double v : o.plots) squares += (v - mean) * (v - mean);
    const double sd = std::sqrt(squares / 4), half = 2.776 * sd / std::sqrt(5.0);
    const FigureStatistics& f = c.figure[o.figure];
    EXPECT_NEAR(f.mean, mean, 1e-3 * mean);
    EXPECT_NEAR(f.sd, sd, 1e-3 * sd);
    EXPECT_NEAR(f.sePct, 100 * sd / std::sqrt(5.0) / mean, 1e-2);
    EXPECT_NEAR(f.low, mean - half, 2e-3 * mean);
    EXPECT_NEAR(f.high, mean + half, 2e-3 * mean);
  }
  // The stand's own figures are the plots' mean.
  EXPECT_NEAR(r.stands[0].tallyTpa, 42, 1e-3);
  EXPECT_NEAR(r.stands[0].tallyBa, c.figure[kFigBa].mean, 1e-3);
}

// Plots of 0.1 acre with 3, 1 and 2 white oaks of 10 inches: 30, 10 and 20
// trees per acre (a tree 5.454 sq ft). Counted from the trees, 3 plots:
// mean 20, sd 10, se 5.7735 (28.868 %), t(2) = 4.303: 20 -/+ 24.843; CV
// 50 %, so n >= t(n - 1)^2 x 25: up to 98 plots t(97) > t(120) = 1.980
// needs more than 98.01, at 100 t(99) < t(60) = 2.000 needs less than 100:
// 99 or 100. Given as 4 in STANDS.CSV, the fourth plot has no trees and
// counts as 0: mean 15, sd sqrt(500 / 3) = 12.9099, se 6.4550 (43.033 %),
// t(3) = 3.182: 15 -/+ 20.540; CV 86.066 %, n between 1.960^2 x 74.074 =
// 284.56 and 1.980^2 x 74.074 = 290.40: 285 to 291.
TEST(CruiseStatistics, PlotsWithoutTreesCountAsNoughtAsWorkedByHand) {
  const char* trees = "stand,plot,species,dbh,count\nE,1,802,10,3\nE,2,802,10,1\nE,3,802,10,2\n";
  ImportDefaults d{2024, 60, 20, 64.0f, std::nullopt, 0.1f};
  const struct {
    const char* stands;
    int plots;
    double mean, sd, sePct, half;
    int fewest, most;
  } cases[] = {{"", 3, 20, 10, 28.868, 24.843, 99, 100},
               {"stand,plots\nE,4\n", 4, 15, 12.9099, 43.033, 20.540, 285, 291}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plots);
    const ImportResult r = ReadCruise(FixtureTable(), trees, c.stands, d);
    ASSERT_EQ(r.stands.size(), 1u) << AllMessages(r);
    ASSERT_TRUE(r.stands[0].cruise) << r.stands[0].noCruise;
    const CruiseStatistics& s = *r.stands[0].cruise;
    EXPECT_EQ(s.plots, c.plots);
    EXPECT_NEAR(r.stands[0].tallyTpa, c.mean, 1e-3);  // the stand is the plots' mean
    const FigureStatistics& tpa = s.figure[kFigTpa];
    EXPECT_NEAR(tpa.mean, c.mean, 1e-4);
    EXPECT_NEAR(tpa.sd, c.sd, 1e-3);
    EXPECT_NEAR(tpa.sePct, c.sePct, 1e-3);
    EXPECT_NEAR(tpa.low, c.mean - c.half, 3e-3);  // the printed t to three decimals
    EXPECT_NEAR(tpa.high, c.mean + c.half, 3e-3);
    EXPECT_GE(tpa.plotsNeeded, c.fewest);
    EXPECT_LE(tpa.plotsNeeded, c.most);
    const FigureStatistics& ba = s.figure[kFigBa];
    EXPECT_NEAR(ba.mean, c.mean * 0.5454, 1e-3);
    EXPECT_NEAR(ba.sd, c.sd * 0.5454, 1e-3);
    EXPECT_EQ(ba.plotsNeeded, tpa.plotsNeeded);  // the same CV
  }
}

TEST(CruiseStatistics, OnlyWherePlotsAreToldApart) {
  ImportDefaults d{2024, 60, 20, 64.0f, std::nullopt, 0.1f};
  const struct {
    const char* trees;
    const char* why;  // empty: no statistics and no reason (one plot)
  } cases[] = {
      {"stand,plot,species,dbh\nA,1,802,10\nA,2,802,10\nA,,802,12\n", "some of its tree lines name no plot"},
      {"stand,plot,species,dbh,tpa\nA,1,802,10,\nA,2,802,12,5\n", "its trees are given per acre (tpa), not by plot"},
      {"stand,plot,species,dbh\nA,1,802,10\nA,1,802,12\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trees);
    const ImportResult r = ReadCruise(FixtureTable(), c.trees, "", d);
    ASSERT_EQ(r.stands.size(), 1u) << AllMessages(r);
    EXPECT_FALSE(r.stands[0].cruise);
    EXPECT_EQ(r.stands[0].noCruise, c.why);
  }
}

}  // namespace
}  // namespace vando
