// The harvest valuation on tree lists that already hold this year's cuts.
#include <gtest/gtest.h>

#include "econ/econ.h"
#include "manage/manage.h"
#include "reports/report_test_rig.h"
#include "text/format.h"

namespace vando {
namespace {
using testing::Rig;

// Rig volumes per tree (flat groups): PINE (110) merchantable 20 cuft,
// sawlog 100 bdft and 15 cuft, residue 4 cuft (class 20) or 8 (class 30,
// tops) or 24 (class 40, whole tree); RED MAPLE (316) merchantable 30,
// sawlog 150 bdft and 40 cuft (capped at 30), residue 100 cuft per 10 trees.
struct Valuation : ::testing::Test {
  Valuation() {
    EconSettings& e = rig.p.econ;
    e.stumpage = {250, 10, 2};
    e.baseYear = 2000;
    rig.p.opt.H = 1;
  }
  std::string Screen() const { return rig.out.str(); }
  Rig rig;
};

TEST_F(Valuation, CutAndResidualGroupsAtTheirRates) {
  Rig& r = rig;
  r.Add(1, 110, 12, 10, kCut, 20, 0, 2000);  // sawtimber: saw 1000, pulp top 50, residue 40
  r.Add(2, 110, 12, 5, kCut, 30, 0, 2000);   // sawtimber size, class 30: pole 50, residue 40
  r.Add(3, 110, 12, 2, kCut, 40, 0, 2000);   // cull: residue 48 only
  r.Add(4, 110, 12, 9, kCut, 20, 0, 1990);   // cut in an earlier year: neither group
  r.Add(5, 110, 12, 9, kDead, 20);
  r.Add(6, 316, 14, 10, kLive, 20);          // own price row: saw 1500 at $400
  r.Add(7, 110, 6, 100, 7, 20);              // marked, pole size: pulp 2000, residue 400
  EconSettings& e = r.p.econ;
  e.priceCount = 2;
  e.price[0] = {316, {400, 10, 2}};
  e.price[1] = {316, {999, 999, 999}};  // a second row for the code is never used
  ValueHarvest(r.p);

  // Cut: 1000 x 0.25 + (50 + 50) / 79 x 10 + (40 + 40 + 48) x 0.02.
  const float income = 250 + 100 / 79.0f * 10 + 128 * 0.02f;
  ASSERT_EQ(e.N, 1);
  EXPECT_TRUE(IsSaleIncome(e.diary[0]));
  EXPECT_NEAR(e.diary[0].baseAmount[0], income, 1e-3);
  const std::string s = Screen();
  EXPECT_NE(s.find(" ***  Management Action:  Value After Management.\n\n"), std::string::npos);
  EXPECT_NE(s.find("\nIncome from sale of cut trees in 2000 is $" + F(income, 8, 2) + " per acre.\n\n"
                   "SAWLOGS  =      1000 BDFT,  $  250.00\n"
                   "PULPWOOD =       1.3 CORDS, $   12.66\n"
                   "RESIDUE  =     128.0 CUFT,  $    2.56\n"),
            std::string::npos)
      << s;
  // Residual: red maple 1500 x 0.40, pulp 0, residue 100 x 0.02; pine pulp
  // 2000 / 79 x 10, residue 400 x 0.02.
  const float residual = 600 + 2 + 2000 / 79.0f * 10 + 8;
  EXPECT_NE(s.find("\nValue of residual stand (all live trees) is $" + F(residual, 8, 2) + " per acre.\n\n"
                   "SAWLOGS  =      1500 BDFT,  $  600.00\n"
                   "PULPWOOD =      25.3 CORDS, $  253.16\n"
                   "RESIDUE  =     500.0 CUFT,  $   10.00\n"),
            std::string::npos)
      << s;
  EXPECT_TRUE(r.prn.str().empty());  // option G is 0
}

TEST_F(Valuation, SecondValuationReplacesAndUncutRemoves) {
  Rig& r = rig;
  r.Add(1, 110, 6, 39.5f, kCut, 20, 0, 2000);  // 790 cuft of pulpwood
  EconSettings& e = r.p.econ;
  EXPECT_EQ(AddSaleIncome(e, 55, 1995 + 5), "");  // an earlier valuation of the year
  EXPECT_EQ(AddSaleIncome(e, 70, 2000 + 1), "");  // another year's sale stays
  ValueHarvest(r.p);
  ASSERT_EQ(e.N, 2);
  EXPECT_EQ(e.diary[0].occYear[0], 2001);
  EXPECT_NEAR(e.diary[1].baseAmount[0], 100 + 158 * 0.02f, 1e-3);
  EXPECT_NE(Screen().find("PULPWOOD =      10.0 CORDS, $  100.00\n"), std::string::npos);

  r.p.trees.at(1).STAT = kLive;  // taken back
  r.p.trees.at(1).YRCUT = 0;
  r.p.opt.G = 1;
  ValueHarvest(r.p);
  EXPECT_EQ(e.N, 1);
  EXPECT_EQ(e.diary[0].occYear[0], 2001);
  EXPECT_NE(r.prn.str().find("\nNo $ Value Removed At This Time.\n"), std::string::npos);
}

TEST_F(Valuation, RefusedSaleIncomeIsSaid) {
  Rig& r = rig;
  r.Add(1, 110, 12, 10, kCut, 20, 0, 2000);
  EconSettings& e = r.p.econ;
  while (e.N < kActivities) InsertActivity(e, true);
  ValueHarvest(r.p);
  EXPECT_EQ(e.N, kActivities);
  EXPECT_NE(Screen().find("\nThe diary already holds 30 activities; this sale income is not entered.\n"),
            std::string::npos);
}

TEST_F(Valuation, DebugLineOfRatesGoesToThePrinter) {
  Rig& r = rig;
  r.Add(1, 316, 14, 1, kLive, 20);
  r.p.econ.priceCount = 1;
  r.p.econ.price[0] = {316, {400, 12.5f, 3}};
  r.p.opt.F = 1;
  r.p.opt.G = 1;
  ValueHarvest(r.p);
  EXPECT_NE(r.prn.str().find("SSTUMP,PSTUMP,RSTUMP =   400.00   12.50    3.00\n"), std::string::npos);
}

}  // namespace
}  // namespace vando
