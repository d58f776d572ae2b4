// The investment analysis: cash flow pattern, NPV profile, performance
// measures and internal rates of return.
#include <algorithm>
#include <cmath>

#include "econ/econ.h"
#include "econ/econ_csv.h"
#include "stand/printer_note.h"
#include "text/format.h"

namespace vando {

// The diary holds the NC cost entries first and the receipts after them; index 0 of annual and
// cumulative is cost, 1 is receipts. Years from L on are filled with zero sums, so nothing from an
// earlier analysis remains. A cost of 100 in year 0 and a receipt of 150 in year 2 give net -100,
// 0, 150 and cumNet -100, -100, 50.
void BuildCashFlow(const EconSettings& e, CashFlowPattern& c) {
  const int L = e.length;
  for (int g = 0; g < 2; ++g) {
    const int from = g == 0 ? 0 : e.NC, to = g == 0 ? e.NC : e.N;
    for (int y = 0; y < kYears; ++y) {
      float sum = 0;
      if (y < L)
        for (int i = from; i < to; ++i) sum += e.diary[i].inflAmount[y];
      c.annual[g][y] = sum;
      c.cumulative[g][y] = (y > 0 ? c.cumulative[g][y - 1] : 0.0f) + sum;
    }
  }
  for (int y = 0; y < kYears; ++y) {
    c.net[y] = c.annual[1][y] - c.annual[0][y];
    c.cumNet[y] = (y > 0 ? c.cumNet[y - 1] : 0.0f) + c.net[y];
  }
}

// q is the yearly discount factor and the first year is not discounted: net -100, 0, 121 at q =
// 1.1 gives -100 + 121 / 1.21 = 0. Each term is formed as a logarithm, so its size is known before
// exp could overflow. q must be above 0.
double NPVFunction(const std::array<float, kYears>& net, int L, double q) {
  if (L == 1) return 1;
  const double lnq = std::log(q);
  double sum = 0;
  for (int y = 1; y <= L; ++y) {
    const double c = net[y - 1];
    // A zero has no logarithm and adds nothing.
    if (c == 0) continue;
    const double t = std::log(std::fabs(c)) - (y - 1) * lnq;
    // SearchIRR and RatesBeyondRange use just the sign of the result, so a partial sum can stand
    // for the full one.
    if (t > 88.0297) return sum;  // the next term would pass 2^127
    sum += c > 0 ? std::exp(t) : -std::exp(t);
  }
  return sum;
}

namespace {

constexpr int kTopRate = 200, kBottomRate = -40;  // the searched range, percent

// Nominal factor of a real rate w below 0 (w as a fraction), carried the
// same way as the positive rates: (1 - w) (1 + g).
double NegativeFactor(double w, double q0) { return (1 - w) * q0; }

}  // namespace

// Finds real rates, in percent, where the NPV changes sign, first upward from 0 and then downward
// from 0, so the slots are in order of discovery, not of size. Returns how many slots were filled
// and leaves the others untouched; Performance sets them to kNoRate beforehand. The steps narrow
// from 1 to 0.1 to 0.01 percent.
int SearchIRR(const std::array<float, kYears>& net, int L, double g,
              std::array<float, kMaxIRR>& slots) {
  if (L <= 1) return 0;
  // The flows are inflated, so a real rate is multiplied by this factor before discounting: 5%
  // real with 3% inflation gives 1.05 * 1.03 = 1.0815.
  const double q0 = 1 + g / 100;
  auto npv = [&](double q) { return NPVFunction(net, L, q); };
  const double s0 = npv(q0) >= 0 ? 1 : -1;
  int found = 0;
  // Returns true once the slots are full; both passes must stop then, or the next write would pass
  // the end of the array.
  auto store = [&](double rate) {
    slots[found++] = static_cast<float>(rate);
    return found == kMaxIRR;
  };

  double s = s0;
  // s is the sign of the NPV before the step, so a negative product means a crossing. With net
  // -100, 105.254 and no inflation, the NPV is first negative at k = 6, then at 1.053 (j = 3),
  // then at 1.0526 (m = 6), and the stored rate is 5.25.
  for (int k = 1; k <= kTopRate; ++k) {
    if (s * npv((1 + k / 100.0) * q0) >= 0) continue;
    double b = 1 + (k - 1) / 100.0;
    // Stays kNoRate when rounding hides the crossing from the finer steps; it is stored all the
    // same and takes a slot.
    double rate = kNoRate;
    for (int j = 1; j <= 10; ++j) {
      if (s * npv((b + 0.001 * j) * q0) >= 0) continue;
      b += 0.001 * (j - 1);
      for (int m = 1; m <= 10; ++m) {
        if (s * npv((b + 0.0001 * m) * q0) >= 0) continue;
        // The lower end of the last step is used when the NPV falls through zero and the upper end
        // when it rises, so the reported rate lies on the side where the NPV is not negative.
        rate = (b + 0.0001 * (m - 1) - 1) * 100 + (s < 0 ? 0.01 : 0);
        break;
      }
      break;
    }
    if (store(rate)) return found;
    // Beyond a crossing the opposite sign is the normal one, which lets the same test find the
    // next rate.
    s = -s;
  }

  auto factor = [&](double w) { return NegativeFactor(w, q0); };
  // The downward pass starts from rate 0 again, so it needs the sign found there and not the one
  // left by the upward pass.
  s = s0;
  // w is the size of the negative rate. With net -100, 95.256 and no inflation, the NPV turns
  // positive at w = 0.05, then at 0.048, then at 0.0475, and -4.75 is stored.
  for (int k = 1; k <= -kBottomRate; ++k) {
    const double w = k / 100.0;
    // Keeps the factor above zero, where its logarithm exists.
    if (factor(w) < 0.00001) break;
    if (s * npv(factor(w)) >= 0) continue;
    double b = w - 0.01;
    double rate = kNoRate;
    for (int j = 0; j <= 10; ++j) {
      if (s * npv(factor(b + 0.001 * j)) >= 0) continue;
      b += 0.001 * (j - 1);
      for (int m = 0; m <= 10; ++m) {
        if (s * npv(factor(b + 0.0001 * m)) >= 0) continue;
        const double w2 = 100 * (b + 0.0001 * m);
        rate = -(w2 + (s > 0 ? 0.01 : 0));
        break;
      }
      break;
    }
    if (store(rate)) return found;
    s = -s;
  }
  return found;
}

// Returns 0, 1 or 2: one possible rate above the range and one below it. For net -100, 500 the NPV
// at +200% is -100 + 500 / 3 = 66.7, opposite in sign to the first flow, so one rate lies above;
// at -40% it agrees with the last flow, so none is counted below.
int RatesBeyondRange(const std::array<float, kYears>& net, int L, double g) {
  if (L <= 1) return 0;
  int first = 0, last = L - 1;
  while (first < L && net[first] == 0) ++first;
  // Without this return an all-zero series would send the next loop below index 0.
  if (first == L) return 0;
  while (net[last] == 0) --last;
  // As the rate grows without bound the earliest net revenue outweighs the
  // rest; as it falls to -100 % the latest does. An NPV of the other sign
  // at the end of the range leaves an odd number of rates beyond it.
  const double q0 = 1 + g / 100;
  const double top = NPVFunction(net, L, (1 + kTopRate / 100.0) * q0);
  const double bottom = NPVFunction(net, L, NegativeFactor(-kBottomRate / 100.0, q0));
  return (top * net[first] < 0 ? 1 : 0) + (bottom * net[last] < 0 ? 1 : 0);
}

// Spreads the NPV over the L - 1 discounting periods as equal yearly amounts; the SEV is that
// amount divided by the rate. An NPV of 1000 at 5% with L = 11 gives an EAI of about 129.50 and an
// SEV of about 2590. Returns false when the SEV is undefined, and the 0 stored in it is then not a
// result.
bool Annualize(float npv, float realRate, int L, float& eai, float& sev) {
  const int n = L - 1;
  const float rr = realRate / 100, q = 1 + rr;
  if (rr == 0) {
    // The limits as the rate falls to 0; the SEV grows without bound.
    eai = n == 0 ? npv : npv / n;
    sev = 0;
    return false;
  }
  // A single year has no discounting period and qn - 1 would be 0, so the SEV is taken as the
  // amount now and in each later year: 100 at 5% gives 100 * 1.05 / 0.05 = 2100.
  if (n == 0) {
    eai = npv;
    sev = npv * q / rr;
  } else {
    const float qn = std::pow(q, static_cast<float>(n));
    eai = npv * rr * qn / (qn - 1);
    sev = npv * qn / (qn - 1);
  }
  return true;
}

void Performance(const EconSettings& e, const CashFlowPattern& c, InvestmentResults& r) {
  const int L = e.length;
  const float D = 1 + e.discountRate / 100;
  float npv = 0, pvc = 0, pvr = 0;
  for (int y = 0; y < L; ++y) {
    const float disc = std::pow(D, static_cast<float>(y));
    npv += c.net[y] / disc;
    pvc += c.annual[0][y] / disc;
    pvr += c.annual[1][y] / disc;
  }
  r.NPV = npv;
  // -1 and -10 are codes, not ratios: no cost entries, and discounted costs under half a cent.
  // PerformancePage compares for exactly these values before it prints a ratio, so change them in
  // both places.
  if (e.NR == 0)
    r.benefitCost = 0;
  else if (e.NC == 0)
    r.benefitCost = -1;
  else
    r.benefitCost = pvc < 0.005f ? -10 : pvr / pvc;

  r.sevDefined = Annualize(npv, e.realRate, L, r.EAI, r.SEV);

  // The totals are inflated amounts: they pay back at the rate the NPV
  // discounts them with, nominal when they are nominal.
  r.payback = -1;
  if (e.NR > 0) {
    float accC = 0, accR = 0;
    for (int y = 0; y < L; ++y) {
      const float disc = std::pow(D, static_cast<float>(y));
      accC += c.annual[0][y] / disc;
      accR += c.annual[1][y] / disc;
      // The test for nonzero receipts keeps opening years without any flows from counting as
      // payback, since 0 >= 0 would hold. The first year that passes is final; later costs do not
      // undo it.
      if (accR != 0 && accR >= accC) {
        r.payback = y;
        break;
      }
    }
  }

  // Every rate found in the range, and those the signs prove beyond it.
  r.irr.fill(kNoRate);
  const int found = SearchIRR(c.net, L, e.generalInflation, r.irr);
  // Slots past found still hold kNoRate, which is how IRRLines tells rates beyond the range from
  // those it can print. The cap keeps irrCount within the slots.
  r.irrCount = std::min(kMaxIRR, found + RatesBeyondRange(c.net, L, e.generalInflation));
}

namespace {

// Screen rows of a paged table; pauses when a screenful is written.
struct ScreenPager {
  Console& con;
  // Starts at the number of lines the caller allows for the heading. From 7, the first pause comes
  // after 15 rows; it then restarts at 2, so later screens take 20.
  int count;
  void Row() {
    if (++count == 22) {
      Pause(con, " Press <ENTER> to continue:");
      count = 2;
    }
  }
};

std::string ValueColumns(const std::array<float, kYears>& v, int from, int to) {
  std::string s;
  for (int y = from; y < to; ++y) s += (y == from ? X(2) : X(1)) + F(v[y], 10, 2);
  return s;
}

void CashFlowTable(Program& p, bool printing) {
  const EconSettings& e = p.econ;
  const CashFlowPattern& c = p.cash;
  const int L = e.length;
  // One page for each five years: a length of 12 gives years 0-4, 5-9 and 10-11.
  for (int from = 0; from < L; from += 5) {
    const int to = std::min(from + 5, L);
    Both(p, printing, "1");
    Both(p, printing, "");
    Both(p, printing, "");
    Out(p, printing, X(27) + "ANNUAL CASH FLOW PATTERN");
    Both(p, printing, "");
    Out(p, printing, "(ALL VALUES ARE IN BASE YEAR DOLLARS PER ACRE INFLATED TO YEAR OF OCCURRENCE)");
    Both(p, printing, "");
    Out(p, printing, X(51) + "YEAR");
    // The years end in the same columns as the values below: 24 + 4 = 28 for the first, equal to
    // 16 of label plus 12, and 11 more for each further year.
    std::string years = A(X(9) + "ITEM", 24);
    for (int y = from; y < to; ++y) years += (y == from ? "" : X(7)) + I(e.baseYear + y, 4);
    Out(p, printing, years);
    Out(p, printing, Rule('='));
    ScreenPager pager{p.con, 7};
    auto row = [&](std::string_view label, const std::array<float, kYears>& v) {
      Out(p, printing, X(4) + A(label, 12) + ValueColumns(v, from, to));
      pager.Row();
    };
    auto rule = [&](char ch) {
      Out(p, printing, Rule(ch));
      pager.Row();
    };
    for (int g = 0; g < 2; ++g) {
      const int first = g == 0 ? 0 : e.NC, last = g == 0 ? e.NC : e.N;
      // A group without entries is left out together with its total lines.
      if (first == last) continue;
      for (int i = first; i < last; ++i) row(e.diary[i].name, e.diary[i].inflAmount);
      rule('-');
      row(g == 0 ? "TOT ANN COST" : "TOT ANN RECPT", c.annual[g]);
      row(g == 0 ? "CUM TOT COST" : "CUM TOT RECPT", c.cumulative[g]);
      rule('=');
    }
    row("ANN NET REV ", c.net);
    row("CUM NET REV ", c.cumNet);
    rule('=');
    Pause(p.con, " Press <ENTER> to continue:");
    p.con.ClearScreen();
  }
}

void NPVProfile(Program& p, bool printing) {
  const EconSettings& e = p.econ;
  CashFlowPattern& c = p.cash;
  const float g = e.generalInflation;
  Both(p, printing, "1");
  Both(p, printing, "");
  Both(p, printing, "");
  Out(p, printing, "PROFILE OF NET PRESENT VALUE (NPV) FOR THE INVESTMENT AT VARIOUS DISCOUNT RATES");
  Out(p, printing, X(24) + "(INVESTMENT LENGTH = " + I(e.length, 3) + " YEARS)");
  Both(p, printing, "");
  Out(p, printing, X(17) + "(NPV VALUES ARE IN BASE YEAR DOLLARS PER ACRE)");
  Both(p, printing, "");
  if (e.nominal)
    Out(p, printing, A(X(7) + "REAL RATE", 27) + A("NOMINAL RATE", 30) + "NPV");
  else
    Out(p, printing, A(X(15) + "REAL RATE", 53) + "NPV");
  Out(p, printing, Rule('-', 80));
  ScreenPager pager{p.con, 10};
  for (int k = 0; k < kProfileRates; ++k) {
    const float R = 2.0f * k;
    const float N = static_cast<float>(NominalRate(R, g));
    // This is (1 + R/100) * (1 + g/100) multiplied out: R = 4 and g = 3 give 0.0012 + 0.04 + 0.03
    // + 1 = 1.0712.
    const float q = R * g / 10000 + R / 100 + g / 100 + 1;
    float npv = 0;
    for (int y = 0; y < e.length; ++y) npv += c.net[y] / std::pow(q, static_cast<float>(y));
    // The real rate is kept even when the nominal one is printed beside it.
    c.profileRate[k] = R;
    c.profileNPV[k] = npv;
    if (e.nominal)
      Out(p, printing, X(9) + F(R, 5, 2) + "%" + X(15) + F(N, 5, 2) + "%" + X(15) + "$" + F(npv, 10, 2));
    else
      Out(p, printing, X(17) + F(R, 5, 2) + "%" + X(24) + "$" + F(npv, 10, 2));
    pager.Row();
  }
  Out(p, printing, Rule('-'));
  Pause(p.con, " Press <ENTER> to continue:");
  p.con.ClearScreen();
}

// The two bounds are appended directly to the words before them, so each must begin with a blank.
struct IRRWords {
  const char* one;
  const char* many;
  std::string bound1, bounds;
};

// The IRR lines of one pass; `pauseAfterFirst` holds the screen between
// the first real rate and the rest.
void IRRLines(Program& p, Dev d, const IRRWords& w, bool nominalPass, bool pauseAfterFirst) {
  static const char* const kOrdinal[kMaxIRR] = {"FIRST", "SECOND", "THIRD", "FORTH", "FIFTH"};
  static const char* const kNumber[kMaxIRR + 1] = {"", "ONE", "TWO", "THREE", "FOUR", "FIVE"};
  const InvestmentResults& r = p.invest;
  const float g = p.econ.generalInflation;
  auto line = [&](std::string_view text) {
    p.con.Line(d, "");
    p.con.Line(d, " " + X(7) + std::string(text));
  };
  auto rate = [&](int i) {
    // The slots hold real rates; the nominal pass converts them as they are printed and leaves the
    // stored values alone.
    const float v = nominalPass ? static_cast<float>(NominalRate(r.irr[i], g)) : r.irr[i];
    return F(v, 7, 2) + "%";
  };
  const int K = r.irrCount;
  if (K == 0) {
    line(std::string("NO ") + w.one + " CAN BE CALCULATED");
    return;
  }
  if (K == 1) {
    if (r.irr[0] != kNoRate)
      line(A(w.one, 55) + rate(0));
    else
      line(w.one + w.bound1);
    return;
  }
  int found = 0;
  // Found rates come first, so the first kNoRate ends them. With irrCount 3 and two rates found,
  // two ordinal lines are printed and then one line beginning with ONE for the rate out of range.
  while (found < K && r.irr[found] != kNoRate) {
    line(A(std::string(kOrdinal[found]) + " " + w.one, 55) + rate(found));
    if (found == 0 && pauseAfterFirst) Pause(p.con, " Press <ENTER> to continue:");
    ++found;
  }
  const int missing = K - found;
  if (missing == 1) line(std::string("ONE ") + w.one + w.bound1);
  if (missing > 1) line(std::string(kNumber[missing]) + " " + w.many + w.bounds);
}

void PerformancePage(Program& p, Dev d) {
  Console& con = p.con;
  const EconSettings& e = p.econ;
  const InvestmentResults& r = p.invest;
  auto out = [&](std::string_view text) { con.Line(d, " " + std::string(text)); };
  con.Line(d, "1");
  con.Line(d, "");
  con.Line(d, "");
  out(X(23) + "INVESTMENT PERFORMANCE ANALYSIS");
  con.Line(d, "");
  con.Line(d, "");
  RatesHeading(p, d);
  out(Rule('-'));
  auto money = [&](const char* label, float v) {
    out(X(7) + A(label, 52) + "$" + F(v, 10, 2));
    con.Line(d, "");
  };
  money("NET PRESENT VALUE (NPV)", r.NPV);
  money("EQUIVALENT ANNUAL INCOME (EAI)", r.EAI);
  if (r.sevDefined) {
    money("SOIL EXPECTATION VALUE (SEV)", r.SEV);
  } else {
    out(X(7) + "SOIL EXPECTATION VALUE (SEV) CANNOT BE COMPUTED AT A REAL RATE OF 0.");
    con.Line(d, "");
  }
  if (r.benefitCost == -10)
    out(X(7) + "THERE WERE NO COST CASH FLOWS. BENEFIT/COST RATIO CANNOT BE COMPUTED.");
  else if (r.benefitCost == -1)
    out(X(7) + "THERE WERE NO COST ACTIVITIES. BENEFIT/COST RATIO CANNOT BE COMPUTED.");
  else if (r.benefitCost > 99999)
    out(X(7) + "BENEFIT/COST RATIO EXCEEDS 99999.");
  else
    out(X(7) + A("BENEFIT/COST RATIO", 55) + F(r.benefitCost, 8, 2));
  con.Line(d, "");
  if (r.payback == -1)
    out(X(7) + "NO PAYBACK WITHIN LIFE OF INVESTMENT (" + I(e.length - 1, 3) + " DISCOUNTING PERIODS)");
  else
    out(X(7) + A("YEARS TO PAY BACK AT DISCOUNT", 54) + I(r.payback, 3) + " YEARS");
  IRRLines(p, d, {"REAL INTERNAL RATE OF RETURN", "REAL INTERNAL RATES OF RETURN",
                  " IS NOT BETWEEN -40% AND +200%", " ARE NOT BETWEEN -40% AND +200%"},
           false, e.nominal && r.irrCount >= 2);
  // The -40 and 200 converted here, like the percentages in the words above, are written out and
  // have to follow kBottomRate and kTopRate.
  if (e.nominal) {
    const float g = e.generalInflation;
    const std::string low = I(RoundHalfAway(static_cast<float>(NominalRate(-40, g))), 3);
    const std::string high = I(RoundHalfAway(static_cast<float>(NominalRate(200, g))), 3);
    IRRLines(p, d, {"NOMINAL INTERNAL RATE OF RETURN", "NOMINAL INTERNAL RATES OF RETURN",
                    " IS NOT BETWEEN " + low + "% AND +" + high + "%",
                    " ARE NOT BETWEEN " + low + "% AND +" + high + "%"},
             true, false);
  }
  out(Rule('-'));
}

}  // namespace

void RatesHeading(Program& p, Dev d) {
  const EconSettings& e = p.econ;
  auto out = [&](std::string_view text) { p.con.Line(d, " " + std::string(text)); };
  if (e.nominal)
    out(A(X(4) + "NOMINAL DISCOUNT RATE = " + F(e.discountRate, 5, 2) + "%", 41) +
        "GENERAL INFLATION RATE = " + F(e.generalInflation, 5, 2) + "%");
  else
    out(X(25) + "REAL DISCOUNT RATE = " + F(e.discountRate, 5, 2) + "%");
  out(X(23) + "(INVESTMENT LENGTH = " + I(e.length, 3) + " YEARS)");
  p.con.Line(d, "");
  out(X(11) + "(ALL MONETARY VALUES ARE IN BASE YEAR DOLLARS PER ACRE)");
  p.con.Line(d, "");
}

// The order matters: BuildCashFlow fills p.cash for the table, the profile and Performance, and
// Performance fills p.invest for the pages and the note on multiple rates. The cash flow is built
// even when its table is switched off.
void RunAnalysis(Program& p, bool printing) {
  Console& con = p.con;
  const EconSettings& e = p.econ;
  if (printing) TopOfPageNote(p);
  con.ClearScreen();
  for (Dev d : {Dev::Screen, Dev::Printer}) {
    if (d == Dev::Printer && !printing) continue;
    DiaryListing(p, d);
    if (e.discountSwitch == 1)
      con.Line(d, " NOTE:  CASH FLOWS BEYOND " + I(p.st.year, 4) + " ARE IGNORED.");
  }
  Pause(con, " Press <ENTER> to continue:");
  con.ClearScreen();

  BuildCashFlow(e, p.cash);
  if (e.cashFlowSwitch == 1) CashFlowTable(p, printing);
  NPVProfile(p, printing);
  Performance(e, p.cash, p.invest);

  PerformancePage(p, Dev::Screen);
  if (printing) PerformancePage(p, Dev::Printer);
  Pause(con, " Press <ENTER> to continue:");
  static const char* const kNotes[] = {
      "Soil Expectation Value (SEV) is the capitalized value of an infinitely long",
      "series of cash flows associated with a timber management alternative that",
      "starts with BARE LAND.  While a SEV was determined from the inputted cash",
      "flows, the calculated value is not appropriate for interpretation unless",
      "the base year for the analysis was set to the year of planting, all timber",
      "management cash flows were incorporated for the entire rotation, and all",
      "cash flows were in base year dollars.  Land purchase costs and land sale",
      "returns must be removed from the cash flow stream before SEV is computed."};
  Both(p, printing, "");
  for (const char* line : kNotes) Out(p, printing, std::string("  ") + line);
  Both(p, printing, "");
  if (p.invest.irrCount > 1) {
    Out(p, printing, "  When multiple internal rates of return are calculated, the user should look");
    Out(p, printing, "  at the profile of net present values for the project at various discount");
    Out(p, printing, "  rates (the previous table) to make an appropriate selection.");
    Both(p, printing, "");
  }
  Pause(con, " Press <ENTER> to continue:");
  con.ClearScreen();
  SensitivityAndRisk(p, printing);
  // Comes last, when p.cash and p.invest have been filled by the steps above.
  if (p.csv) CsvEconomics(p);
}

}  // namespace vando
