// Sensitivity of the performance to each activity, and the change of each
// activity that brings the NPV to zero.
#include <algorithm>
#include <cmath>

#include "econ/econ.h"
#include "text/format.h"

namespace vando {
namespace {

// Prints two tables over the activity diary: what a 10% change in each activity does to NPV, EAI
// and SEV, then how far each activity must move to bring NPV to zero. Both tables get their rows
// through GroupRows, and PresentValue discounts each activity anew for each of them. The NPV
// itself is read from p.invest, so it must already have been computed from the same diary.
void Heading(Program& p, bool printing, int titleCol, const char* title, int subCol,
             const char* sub, const std::string& columns) {
  Both(p, printing, "1");
  Both(p, printing, "");
  Both(p, printing, "");
  Out(p, printing, X(titleCol - 1) + title);
  Both(p, printing, "");
  Both(p, printing, "");
  Out(p, printing, X(subCol - 1) + sub);
  RatesHeading(p, Dev::Screen);
  if (printing) RatesHeading(p, Dev::Printer);
  Out(p, printing, columns);
  Out(p, printing, Rule('-'));
}

// Rows of both groups, costs first; `row` writes one activity.
template <typename RowFn>
void GroupRows(Program& p, bool printing, int counterStart, RowFn row) {
  const EconSettings& e = p.econ;
  for (int g = 0; g < 2; ++g) {
    const int first = g == 0 ? 0 : e.NC, last = g == 0 ? e.NC : e.N;
    if (first == last) continue;
    // The count restarts for each group. From 13, the first pause follows 9 rows, and the reset to
    // 2 then allows 20 rows between pauses.
    int counter = counterStart;
    for (int i = first; i < last; ++i) {
      row(e.diary[i], g == 0);
      if (++counter == 22) {
        Pause(p.con, " Press <ENTER> to continue:");
        counter = 2;
      }
    }
    Out(p, printing, Rule('='));
  }
}

// The UNDEFINED text is padded to 11 characters, the width of the number it replaces, so the
// columns stay aligned.
std::string Money(float v, bool defined) {
  return "$" + (defined ? F(v, 11, 2) : std::string("  UNDEFINED"));
}

void Sensitivity(Program& p, bool printing) {
  const EconSettings& e = p.econ;
  Heading(p, printing, 29, "SENSITIVITY ANALYSIS", 9,
          "(SENSITIVITY OF PERFORMANCE TO A 10% CHANGE IN INPUT VALUES)",
          A(X(2) + "ITEM CHANGED", 23) + A("NPV CHANGE", 19) + A("EAI CHANGE", 19) + "SEV CHANGE");
  GroupRows(p, printing, 13, [&](const Activity& a, bool) {
    // Present value is linear in the amounts, so a 10% change in an activity worth 500 moves NPV
    // by 50.
    const float npv = 0.1f * PresentValue(e, a);
    float eai, sev;
    const bool sevDefined = Annualize(npv, e.realRate, e.length, eai, sev);
    Out(p, printing, X(2) + A(a.name, 12) + X(7) + Money(npv, true) + X(7) + Money(eai, true) +
                         X(7) + Money(sev, sevDefined));
  });
  Pause(p.con, " Press <ENTER> to continue:");
  static const char* const kNotes[] = {
      "Soil Expectation Value (SEV) is the capitalized value of an infinitely long",
      "series of cash flows associated with a timber management alternative that",
      "starts with BARE LAND.  While a SEV sensitivity analysis was performed for",
      "investment cash flows, the calculated values are not appropriate for",
      "interpretation unless the base year for the analysis was set to the year of",
      "planting, all timber management cash flows were incorporated for the entire",
      "rotation, and all cash flows were in base year dollars.  Land purchase",
      "costs and land sale returns must be removed from the cash flow stream",
      "before SEV sensitivity analysis is computed."};
  Both(p, printing, "");
  for (const char* line : kNotes) Out(p, printing, std::string("  ") + line);
  Both(p, printing, "");
  Pause(p.con, " Press <ENTER> to continue:");
  p.con.ClearScreen();
}

void Risk(Program& p, bool printing) {
  const EconSettings& e = p.econ;
  const float NPV = p.invest.NPV;
  Heading(p, printing, 33, "RISK ANALYSIS", 7,
          "(INPUT VALUE CHANGES WHICH WILL MAKE NPV EXACTLY EQUAL TO $0.00)",
          A(X(5) + "ITEM CHANGED", 30) + A("PERCENT CHANGE", 26) + "DOLLAR CHANGE");
  // With NPV at zero there is no gap to close, and the percentages would be 0, or 0/0 for an
  // activity worth nothing.
  if (NPV == 0) {
    Out(p, printing, X(29) + "*** WARNING ***");
    Out(p, printing, X(13) + "INVESTMENT JUST MEETS YOUR DISCOUNT RATE CRITERIA.");
    Out(p, printing, X(13) + "ANY CHANGES IN INPUT VALUES WILL ALTER INVESTMENT");
    Out(p, printing, X(13) + "PERFORMANCE.  SEE THE PREVIOUS TABLE FOR SPECIFIC IMPACTS.");
    Both(p, printing, "");
  } else {
    const float T = std::fabs(NPV);
    GroupRows(p, printing, 14, [&](const Activity& a, bool cost) {
      float percent, dollars;
      RiskChange(NPV, PresentValue(e, a), cost, percent, dollars);
      Out(p, printing, X(5) + A(a.name, 12) + X(13) + F(percent, 9, 2) + "%" + X(17) + "$" +
                           F(dollars, 11, 2));
    });
    Both(p, printing, "");
    Both(p, printing, "");
    Both(p, printing, "");
    Out(p, printing, "NOTE:  WHEN PERCENT CHANGE EQUALS 100% AND DOLLAR CHANGE IS SMALLER THAN");
    Out(p, printing, X(7) + "$" + F(T, 10, 2) + ", THE INPUT VARIABLE WILL NOT ALTER THE OVERALL INVESTMENT");
    Out(p, printing, X(7) + "SELECTION, GIVEN THE CURRENT DECISION CRITERIA.");
    Both(p, printing, "");
  }
  Pause(p.con, " Press <ENTER> to return to the Economics Menu: ");
}

}  // namespace

// The first year is not discounted: at 10%, 100 in the first year and 110 in the second give 100 +
// 110 / 1.1 = 200. No minus sign is applied for a cost, so callers must keep track of the group.
float PresentValue(const EconSettings& e, const Activity& a) {
  const float D = 1 + e.discountRate / 100;
  float pv = 0;
  for (int y = 0; y < std::min(e.length, kYears); ++y)
    pv += a.inflAmount[y] / std::pow(D, static_cast<float>(y));
  return pv;
}

// percent is the move the activity must make, while dollars is the resulting change in NPV, so the
// two signs differ for a cost. With NPV 50 and a cost worth 200, the cost rises 25% and NPV
// changes by -50.
void RiskChange(float NPV, float pv, bool cost, float& percent, float& dollars) {
  const float T = std::fabs(NPV);
  dollars = T;
  // An activity worth less than the gap cannot close it with a 100% change, so it is reported at
  // 100% and its own value. With a nonzero NPV this also keeps a zero pv out of the division.
  if (pv < T) {
    dollars = pv;
    percent = 100;
  } else {
    percent = T / pv * 100;
  }
  if (cost) {
    if (NPV > 0) dollars = -dollars;
    if (NPV < 0) percent = -percent;
  } else if (NPV > 0) {
    dollars = -dollars;
    percent = -percent;
  }
}

// Risk must come second, because its zero-NPV warning refers the reader to the previous table.
void SensitivityAndRisk(Program& p, bool printing) {
  Sensitivity(p, printing);
  Risk(p, printing);
}

}  // namespace vando
