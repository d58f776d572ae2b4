// The investment analysis and the sensitivity and risk tables, checked
// against calculations written here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "econ/econ_test_rig.h"
#include "text/format.h"

namespace vando {
namespace {
using testing::CountOf;
using testing::EconRig;

// Plain present value of year-indexed flows (index 0 undiscounted).
double PV(const std::vector<double>& flows, double ratePercent) {
  double s = 0;
  for (std::size_t y = 0; y < flows.size(); ++y) s += flows[y] / std::pow(1 + ratePercent / 100, y);
  return s;
}

// Root of f between lo and hi by halving.
double Bisect(const std::function<double(double)>& f, double lo, double hi) {
  for (int k = 0; k < 200; ++k) {
    double mid = (lo + hi) / 2;
    if ((f(lo) < 0) == (f(mid) < 0))
      lo = mid;
    else
      hi = mid;
  }
  return (lo + hi) / 2;
}

std::vector<double> NetFlows(const EconRig& rig) {
  std::vector<double> v(rig.p.econ.length, 0);
  const EconSettings& e = rig.p.econ;
  for (int i = 0; i < e.N; ++i)
    for (int y = 0; y < e.length; ++y) v[y] += (i < e.NC ? -1 : 1) * e.diary[i].inflAmount[y];
  return v;
}

void Analyse(EconRig& rig) {
  BuildCashFlow(rig.p.econ, rig.p.cash);
  Performance(rig.p.econ, rig.p.cash, rig.p.invest);
}

// The worked example: cost 100 now, revenue 150 in ten years, 5 % real.
TEST(Analysis, WorkedExampleThroughEveryPage) {
  EconRig rig;
  rig.Diary({{true, 2000, 100}, {false, 2010, 150}});
  rig.Real(5, 11);
  Analyse(rig);
  const InvestmentResults& r = rig.p.invest;
  EXPECT_NEAR(r.NPV, -100 + 150 / std::pow(1.05, 10), 1e-3);
  EXPECT_EQ(F(r.NPV, 10, 2), "     -7.91");
  EXPECT_EQ(r.irrCount, 1);
  const double root = Bisect([](double x) { return PV({-100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 150}, x); }, 0, 50);
  EXPECT_GT(r.irr[0], 4);
  EXPECT_LT(r.irr[0], 5);
  EXPECT_NEAR(r.irr[0], root, 0.011);  // the search steps by 0.01
  EXPECT_EQ(r.irr[1], kNoRate);
  const double q10 = std::pow(1.05, 10);
  EXPECT_NEAR(r.EAI, r.NPV * 0.05 * q10 / (q10 - 1), 1e-3);
  EXPECT_NEAR(r.SEV, r.NPV * q10 / (q10 - 1), 1e-3);
  EXPECT_NEAR(r.benefitCost, 150 / q10 / 100, 1e-5);
  EXPECT_EQ(r.payback, -1);  // 92.09 never reaches 100

  SensitivityAndRisk(rig.p, true);
  const std::string prn = rig.prn.str();
  // Sensitivity rows: name, then NPV, EAI and SEV changes in their columns.
  auto sens = [](const char* name, float npv, float eai, float sev) {
    return std::string("  ") + A(name, 12) + X(7) + "$" + F(npv, 11, 2) + X(7) + "$" + F(eai, 11, 2) +
           X(7) + "$" + F(sev, 11, 2);
  };
  const double f = 0.05 * q10 / (q10 - 1), g = q10 / (q10 - 1);
  EXPECT_NE(prn.find(sens("COST 1", 10, 10 * f, 10 * g)), std::string::npos) << prn;
  const double rev = 15 / q10;
  EXPECT_EQ(F(rev, 11, 2), "       9.21");
  EXPECT_NE(prn.find(sens("REVENUE 2", rev, rev * f, rev * g)), std::string::npos);
  auto risk = [](const char* name, const char* pct, const char* dollars) {
    return std::string("     ") + A(name, 12) + X(13) + pct + "%" + X(17) + "$" + dollars;
  };
  EXPECT_NE(prn.find(risk("COST 1", "    -7.91", "       7.91")), std::string::npos);
  EXPECT_NE(prn.find(risk("REVENUE 2", "     8.59", "       7.91")), std::string::npos);
  EXPECT_NE(prn.find("       $      7.91, THE INPUT VARIABLE WILL NOT ALTER THE OVERALL INVESTMENT"),
            std::string::npos);
}

TEST(Analysis, NPVAndIRRAgainstClosedForms) {
  struct Case {
    float cost, revenue;  // annual cost years 1..20, revenue in year 20
    float real, inflation, addRate;
  } cases[] = {{10, 900, 6, 0, 0}, {4, 500, 4, 3, 1}, {25, 700, 8, 2, -1}};
  for (const Case& c : cases) {
    EconRig rig;
    EconSettings& e = rig.p.econ;
    e.nominal = c.inflation > 0;
    e.generalInflation = c.inflation;
    e.realRate = c.real;
    e.discountRate = static_cast<float>(NominalRate(c.real, c.inflation));
    e.length = 20;
    int k = InsertActivity(e, true);
    Activity& a = e.diary[k - 1];
    a.occurrences = 0;
    a.firstYear = 2000, a.lastYear = 2019;
    a.addRate = c.addRate;
    for (int y = 0; y < 20; ++y) a.baseAmount[y] = c.cost;
    rig.Diary({{false, 2019, c.revenue, c.addRate}});
    RecomputeInflated(e);
    Analyse(rig);
    // Growth h of the amounts against discounting D: an annuity due of
    // ratio x = h / D over 20 years, and one revenue at the end.
    const double D = 1 + e.discountRate / 100.0;
    const double h = (1 + c.inflation / 100.0) * (1 + c.addRate / 100.0);
    const double x = h / D;
    const double npv = -c.cost * (1 - std::pow(x, 20)) / (1 - x) + c.revenue * std::pow(x, 19);
    EXPECT_NEAR(rig.p.invest.NPV, npv, 1e-3 * std::fabs(npv) + 0.01) << c.cost;
    ASSERT_EQ(rig.p.invest.irrCount, 1);
    // The real IRR: the real rate at which the nominal flows are worth 0.
    const std::vector<double> net = NetFlows(rig);
    const double want = Bisect(
        [&](double R) { return PV(net, NominalRate(R, c.inflation)); }, -39.9, 199.9);
    EXPECT_NEAR(rig.p.invest.irr[0], want, 0.011) << c.cost;
  }
}

// Nothing in the base year must not add a rate: the usual investment,
// costs and then a revenue, has one.
TEST(Analysis, IRRCountFromTheFirstNonZeroYear) {
  for (int costYear : {2000, 2002}) {
    EconRig rig;
    rig.Diary({{true, costYear, 100}, {false, 2012, 150}});
    rig.Real(5, 13);
    Analyse(rig);
    EXPECT_EQ(rig.p.invest.irrCount, 1) << costYear;
    EXPECT_NE(rig.p.invest.irr[0], kNoRate);
    EXPECT_EQ(rig.p.invest.irr[1], kNoRate);
  }
}

TEST(Analysis, IRRLinesForNoneTwoFoundAndOneMissing) {
  // A loss in every year: the NPV is below 0 at every rate, no IRR.
  EconRig none;
  none.Diary({{true, 2000, 100}, {true, 2005, 50}, {false, 2005, 30}});
  none.Real(5, 11);
  Analyse(none);
  EXPECT_EQ(none.p.invest.irrCount, 0);

  // Roots at 10 %, 30 % and 300 %: -100 (1 - 1.1x)(1 - 1.3x)(1 - 4x), x = 1/q.
  EconRig three(std::string(60, '\n'));
  three.Diary({{true, 2000, 100}, {false, 2001, 640}, {true, 2002, 1103}, {false, 2003, 572}});
  three.Real(5, 4);
  RunAnalysis(three.p, true);
  const InvestmentResults& r = three.p.invest;
  ASSERT_EQ(r.irrCount, 3);
  const std::vector<double> net = {-100, 640, -1103, 572};
  EXPECT_NEAR(r.irr[0], Bisect([&](double x) { return PV(net, x); }, 5, 20), 0.011);
  EXPECT_NEAR(r.irr[1], Bisect([&](double x) { return PV(net, x); }, 20, 100), 0.011);
  EXPECT_EQ(r.irr[2], kNoRate);
  const std::string prn = three.prn.str();
  const std::string col8(7, ' ');
  EXPECT_NE(prn.find(col8 + A("FIRST REAL INTERNAL RATE OF RETURN", 55) + F(r.irr[0], 7, 2) + "%\n"),
            std::string::npos)
      << prn;
  EXPECT_NE(prn.find(col8 + A("SECOND REAL INTERNAL RATE OF RETURN", 55) + F(r.irr[1], 7, 2) + "%\n"),
            std::string::npos);
  EXPECT_NE(prn.find(col8 + "ONE REAL INTERNAL RATE OF RETURN IS NOT BETWEEN -40% AND +200%\n"),
            std::string::npos);
  EXPECT_NE(prn.find("  When multiple internal rates of return are calculated"), std::string::npos);
}

// The IRR lines follow the NPV's own sign changes, not those of the
// cumulative net revenue. Rates found by a scan in steps of 0.01 % and
// halving, in double precision, outside this code (the search steps by
// 0.01 %):
//   plantation -100, +150 (year 3), -80 (year 5), +400 (year 30): one rate,
//     8.3897 %, though the cumulative net revenue changes sign three times;
//   -100, +340, -372, +130: rates -24.7952, 16.8093 and 47.9859 %; the
//     cumulative net revenue changes sign twice;
//   -100, 0 .. -50 (year 5) .. +30 (year 8): -25.589 %; the cumulative net
//     revenue never changes sign;
//   -100, +440, -160 = -100 (1 - 0.4x)(1 - 4x), x = 1/q: -60 % and 300 %,
//     none in the range. NPV(-40 %) = +188.89 against the last amount's
//     sign, NPV(+200 %) = +28.89 against the first's: one beyond each end.
TEST(Analysis, IRRLinesFromTheSignChangesOfTheNPV) {
  struct Case {
    std::initializer_list<EconRig::Entry> diary;
    int L;
    std::vector<double> rates;  // in the order searched: positive, then negative
    int count;
    const char* last;  // the last IRR line
  } cases[] = {
      {{{true, 2000, 100}, {true, 2005, 80}, {false, 2003, 150}, {false, 2030, 400}}, 31, {8.3897}, 1,
       nullptr},
      {{{true, 2000, 100}, {true, 2002, 372}, {false, 2001, 340}, {false, 2003, 130}}, 4,
       {16.8093, 47.9859, -24.7952}, 3, nullptr},
      {{{true, 2000, 100}, {true, 2005, 50}, {false, 2008, 30}}, 11, {-25.589}, 1, nullptr},
      {{{true, 2000, 100}, {true, 2002, 160}, {false, 2001, 440}}, 3, {}, 2,
       "TWO REAL INTERNAL RATES OF RETURN ARE NOT BETWEEN -40% AND +200%"},
  };
  static const char* const kOrdinal[] = {"FIRST ", "SECOND ", "THIRD "};
  for (const Case& c : cases) {
    EconRig rig(std::string(60, '\n'));
    rig.Diary(c.diary);
    rig.Real(5, c.L);
    RunAnalysis(rig.p, true);
    const InvestmentResults& r = rig.p.invest;
    EXPECT_EQ(r.irrCount, c.count) << c.L;
    const std::size_t n = c.rates.size();
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(r.irr[i], c.rates[i], 0.011) << c.L << " " << i;
    EXPECT_EQ(r.irr[n], kNoRate);
    const std::string prn = rig.prn.str();
    const std::string col8 = "\n" + X(7);
    std::string lines;
    for (std::size_t i = 0; i < n; ++i)
      lines += col8 + A((c.count > 1 ? std::string(kOrdinal[i]) : "") + "REAL INTERNAL RATE OF RETURN", 55) +
               F(r.irr[i], 7, 2) + "%\n";
    if (c.last) lines += col8 + c.last + "\n";
    EXPECT_NE(prn.find("\n" + lines + Rule('-')), std::string::npos) << prn;
    EXPECT_EQ(CountOf(prn, "NOT BETWEEN"), c.last ? 1 : 0);
  }
}

// Real roots at -2 %, 10 % and 300 %: -100 (1 - 0.98x)(1 - 1.1x)(1 - 4x).
// Under nominal rates the same real flows, inflated, must give the same
// real rates, the negative one included.
TEST(Analysis, NegativeRealRateAlikeUnderRealAndNominalRates) {
  for (float g : {0.0f, 4.0f}) {
    EconRig rig;
    rig.Diary({{true, 2000, 100}, {false, 2001, 608}, {true, 2002, 939.8f}, {false, 2003, 431.2f}});
    EconSettings& e = rig.p.econ;
    e.nominal = g > 0;
    e.generalInflation = g;
    e.discountRate = 8;
    e.realRate = RealRate(8, g);
    e.length = 4;
    RecomputeInflated(e);
    Analyse(rig);
    const InvestmentResults& r = rig.p.invest;
    // The root at 300 %: at +200 % the NPV is above 0, against the sign of
    // the first net revenue that rules as the rate grows, so one rate lies
    // beyond the range under either type of rate.
    ASSERT_EQ(r.irrCount, 3) << g;
    EXPECT_EQ(r.irr[2], kNoRate);
    const std::vector<double> net = NetFlows(rig);
    auto npv = [&](double R) { return PV(net, NominalRate(R, g)); };
    EXPECT_NEAR(r.irr[0], Bisect(npv, 5, 50), 0.011) << g;
    EXPECT_NEAR(r.irr[1], Bisect(npv, -10, 0), 0.011) << g;
    if (g == 0) continue;
    // Nominal rates with two or more IRRs: the screen holds after the first
    // real rate, in the screen pass and again while the printer copy is made.
    RunAnalysis(rig.p, true);
    const std::string held = A("FIRST REAL INTERNAL RATE OF RETURN", 55) + F(r.irr[0], 7, 2) +
                             "%\nPress <ENTER> to continue:\n\n" + X(7) + "SECOND";
    EXPECT_EQ(CountOf(rig.out.str(), held), 1);
    const std::string pause = "Press <ENTER> to continue:\n";
    EXPECT_EQ(CountOf(rig.out.str(), Rule('-') + "\n" + pause + pause), 1);
    EXPECT_NE(rig.prn.str().find(X(7) + "SECOND NOMINAL INTERNAL RATE OF RETURN"), std::string::npos);
  }
}

TEST(Analysis, NominalBoundsAndNoRateInRange) {
  EconRig rig(std::string(60, '\n'));
  rig.Diary({{true, 2000, 1}, {false, 2001, 1000}});
  EconSettings& e = rig.p.econ;
  e.nominal = true;
  e.discountRate = 10;
  e.generalInflation = 4;
  e.realRate = RealRate(10, 4);
  e.length = 2;
  RecomputeInflated(e);
  RunAnalysis(rig.p, false);
  const std::string screen = rig.out.str();
  EXPECT_NE(screen.find("REAL INTERNAL RATE OF RETURN IS NOT BETWEEN -40% AND +200%"), std::string::npos);
  EXPECT_NE(screen.find("NOMINAL INTERNAL RATE OF RETURN IS NOT BETWEEN -38% AND +212%"), std::string::npos);
  EXPECT_NE(screen.find(std::string(4, ' ') + "NOMINAL DISCOUNT RATE = 10.00%" + std::string(7, ' ') +
                        "GENERAL INFLATION RATE =  4.00%"),
            std::string::npos);
  EXPECT_TRUE(rig.prn.str().empty());  // K writes nothing to the printer
}

TEST(Analysis, BenefitCostCodesAndPayback) {
  struct Case {
    std::initializer_list<EconRig::Entry> diary;
    float code;
    int payback;
  } cases[] = {
      {{{false, 2003, 40}}, -1, 3},
      {{{true, 2003, 40}}, 0, -1},
      {{{true, 2003, 0}, {false, 2004, 10}}, -10, 4},
      {{{true, 2000, 50}, {false, 2002, 60}}, 60 / 1.05f / 1.05f / 50, 2},
  };
  for (const Case& c : cases) {
    EconRig rig;
    rig.Diary(c.diary);
    rig.Real(5, 6);
    Analyse(rig);
    EXPECT_NEAR(rig.p.invest.benefitCost, c.code, 1e-5);
    EXPECT_EQ(rig.p.invest.payback, c.payback);
  }
  EconRig rig(std::string(60, '\n'));
  rig.Diary({{true, 2003, 40}});
  rig.Real(5, 6);
  RunAnalysis(rig.p, false);
  const std::string screen = rig.out.str();
  EXPECT_NE(screen.find(std::string(7, ' ') + A("BENEFIT/COST RATIO", 55) + "    0.00\n"), std::string::npos);
  EXPECT_NE(screen.find("NO PAYBACK WITHIN LIFE OF INVESTMENT (  5 DISCOUNTING PERIODS)"), std::string::npos);
  EXPECT_NE(screen.find("NO REAL INTERNAL RATE OF RETURN CAN BE CALCULATED"), std::string::npos);
}

// Under nominal rates the totals are nominal amounts: they pay back at the
// nominal rate, as the NPV discounts them. At 10 % nominal and 5 %
// inflation the real rate (4.76 %) once let a loss "pay back". Figures by
// hand, x = 1.05 / 1.10: (a) 150 x^10 = 94.20 < 100, NPV -5.80, no payback;
// (b) 12 (x + ... + x^Y) = 252 (1 - x^Y) is 93.74 at Y = 10 and 100.94 at
// Y = 11 (at the real rate it passed 100 at Y = 9).
TEST(Analysis, PaybackUnderNominalRatesAtTheNominalRate) {
  struct Case {
    bool annual;  // 12 a year from 2001, else 150 in 2010
    int L;
    float npv;
    int payback;
  } cases[] = {{false, 11, -5.80f, -1}, {true, 31, 89.58f, 11}};
  for (const Case& c : cases) {
    EconRig rig;
    EconSettings& e = rig.p.econ;
    rig.Diary({{true, 2000, 100}});
    if (c.annual) {
      Activity& a = e.diary[InsertActivity(e, false) - 1];
      a.occurrences = 0;
      a.firstYear = 2001, a.lastYear = 2000 + c.L - 1;
      for (int y = 1; y < c.L; ++y) a.baseAmount[y] = 12;
    } else {
      rig.Diary({{false, 2010, 150}});
    }
    e.nominal = true;
    e.discountRate = 10;
    e.generalInflation = 5;
    e.realRate = RealRate(10, 5);
    e.length = c.L;
    RecomputeInflated(e);
    Analyse(rig);
    EXPECT_NEAR(rig.p.invest.NPV, c.npv, 0.01) << c.L;
    EXPECT_EQ(rig.p.invest.payback, c.payback) << c.L;
  }
}

TEST(Analysis, CashFlowPagesOfFiveYears) {
  for (int L : {12, 10}) {
    EconRig rig(std::string(80, '\n'));
    rig.Diary({{true, 2000, 100}, {false, 2000 + L - 1, 400}});
    rig.Real(5, L);
    rig.p.econ.cashFlowSwitch = 1;
    RunAnalysis(rig.p, true);
    const std::string prn = rig.prn.str();
    EXPECT_EQ(CountOf(prn, "ANNUAL CASH FLOW PATTERN"), L == 12 ? 3 : 2);
    const std::string lastYears = L == 12 ? A(X(9) + "ITEM", 24) + "2010" + X(7) + "2011\n"
                                          : A(X(9) + "ITEM", 24) + "2005" + X(7) + "2006" + X(7) +
                                                "2007" + X(7) + "2008" + X(7) + "2009\n";
    EXPECT_NE(prn.find(lastYears), std::string::npos) << prn;
    // The cumulative net revenue of the last year: -100 + 400.
    EXPECT_NE(prn.find("    CUM NET REV " + X(2) + F(-100, 10, 2)), std::string::npos);
  }
}

TEST(Analysis, ZeroNPVGivesTheRiskWarning) {
  EconRig rig(std::string(60, '\n'));
  rig.Diary({{true, 2000, 100}, {false, 2000, 100}});
  rig.Real(5, 3);
  RunAnalysis(rig.p, false);
  const std::string screen = rig.out.str();
  EXPECT_EQ(rig.p.invest.NPV, 0);
  EXPECT_NE(screen.find(X(29) + "*** WARNING ***\n"), std::string::npos);
  EXPECT_NE(screen.find("SENSITIVITY ANALYSIS"), std::string::npos);
  EXPECT_EQ(screen.find("PERCENT CHANGE "), screen.rfind("PERCENT CHANGE "));
  EXPECT_EQ(screen.find("NOTE:  WHEN PERCENT CHANGE"), std::string::npos);
}

TEST(Analysis, OneYearAndZeroRealRateDivideByNothing) {
  // L = 1: EAI equals NPV and SEV is NPV q / r.
  EconRig one;
  one.Diary({{true, 2000, 10}, {false, 2000, 30}});
  one.Real(5, 1);
  Analyse(one);
  EXPECT_FLOAT_EQ(one.p.invest.EAI, 20);
  EXPECT_NEAR(one.p.invest.SEV, 20 * 1.05 / 0.05, 1e-3);

  // A nominal rate equal to inflation: real rate 0. EAI is the mean net
  // revenue per period, SEV has no finite value.
  EconRig zero(std::string(60, '\n'));
  zero.Diary({{true, 2000, 100}, {false, 2010, 150}});
  EconSettings& e = zero.p.econ;
  e.nominal = true;
  e.discountRate = e.generalInflation = 3;
  e.realRate = RealRate(3, 3);
  e.length = 11;
  RecomputeInflated(e);
  RunAnalysis(zero.p, false);
  const float npv = zero.p.invest.NPV;
  EXPECT_NEAR(npv, -100 + 150.0, 1e-3);  // inflation and discounting cancel
  EXPECT_NEAR(zero.p.invest.EAI, npv / 10, 1e-4);
  EXPECT_FALSE(zero.p.invest.sevDefined);
  const std::string screen = zero.out.str();
  EXPECT_NE(screen.find("SOIL EXPECTATION VALUE (SEV) CANNOT BE COMPUTED AT A REAL RATE OF 0."),
            std::string::npos);
  EXPECT_NE(screen.find("$  UNDEFINED"), std::string::npos);
}

TEST(Analysis, NPVFunctionStopsBeforeOverflow) {
  std::array<float, kYears> net{};
  net[0] = -1;
  net[100] = 1e30f;
  // ln(1e30) = 69.1, less 100 ln(0.5) = -69.3: the term passes 2^127.
  EXPECT_DOUBLE_EQ(NPVFunction(net, 101, 0.5), -1);
  EXPECT_NEAR(NPVFunction(net, 101, 2), -1 + 1e30 / std::pow(2.0, 100), 1e-6);
  EXPECT_EQ(NPVFunction(net, 1, 1.1), 1);
}

}  // namespace
}  // namespace vando
