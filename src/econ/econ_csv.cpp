/*
 * Turns a finished investment analysis into rows for five CSV files and appends them. CsvEconomics
 * runs one writer per table; a writer puts the columns of EconKey in front of its own figures and
 * hands the rows, with the table's header, to AppendCsv. Cash flow, profile and performance are
 * copied from the results held in p.cash and p.invest, which must therefore be filled first; the
 * sensitivity and risk changes are worked out here from the diary. The header functions also feed
 * CsvTables, so the list of tables and the written files share one set of column names.
 */
#include "econ/econ_csv.h"

#include <algorithm>
#include <cmath>

#include "econ/econ.h"
#include "text/format.h"

namespace vando {
namespace {

// The stand's key, then what the evaluation was figured at, so that runs at
// several rates can be told apart in one file.
CsvRow EconKey(const Program& p, std::string_view table) {
  const EconSettings& e = p.econ;
  // These six values line up with the last six names in EconHeader, base_year to real_rate_pct. A
  // column added to one must be added at the same place in the other, or the figures shift under
  // the wrong names.
  return Joined(ReportKey(p, table),
                {std::to_string(e.baseYear), std::to_string(e.length), e.nominal ? "NOMINAL" : "REAL",
                 Shortest(e.discountRate), Shortest(e.generalInflation), Shortest(e.realRate)});
}

CsvRow EconHeader(const CsvRow& columns) {
  return Joined({"property", "stand", "year", "age", "cycle", "table", "base_year", "length_years",
                 "rate_basis", "discount_rate_pct", "inflation_pct", "real_rate_pct"},
                columns);
}

// A figure the screen cannot show (it names the reason instead) is empty.
std::string Defined(bool defined, float v) { return defined ? Shortest(v) : std::string(); }

CsvRow CashFlowHeader() {
  return EconHeader({"cash_year", "period", "cost_dollars", "revenue_dollars", "net_dollars",
                     "cum_cost_dollars", "cum_revenue_dollars", "cum_net_dollars",
                     "disc_cost_dollars", "disc_revenue_dollars", "disc_net_dollars"});
}

// Discounted at the entered rate, as the net present value is; the
// cash-flow table of the screen (when shown) has no such rows.
void CashFlowCsv(Program& p) {
  const EconSettings& e = p.econ;
  const CashFlowPattern& c = p.cash;
  const CsvRow key = EconKey(p, "ANNUAL CASH FLOW PATTERN");
  const float D = 1 + e.discountRate / 100;
  std::vector<CsvRow> rows;
  // Period 0 is the base year, so L years give periods 0 to L - 1: 11 years from 2000 end with
  // 2010.
  for (int y = 0; y < std::min(e.length, kYears); ++y) {
    // The base year stays undiscounted because D^0 is 1. At 5 % the divisor of period 10 is
    // 1.6289, which brings a revenue of 150 down to 92.09.
    const float disc = std::pow(D, static_cast<float>(y));
    const float cost = c.annual[0][y], revenue = c.annual[1][y];
    rows.push_back(Joined(key, {std::to_string(e.baseYear + y), std::to_string(y), Shortest(cost),
                                Shortest(revenue), Shortest(c.net[y]), Shortest(c.cumulative[0][y]),
                                Shortest(c.cumulative[1][y]), Shortest(c.cumNet[y]),
                                Shortest(cost / disc), Shortest(revenue / disc),
                                Shortest(c.net[y] / disc)}));
  }
  AppendCsv(p, "CASHFLOW.CSV", CashFlowHeader(), rows);
}

CsvRow ProfileHeader() {
  return EconHeader({"at_real_rate_pct", "at_nominal_rate_pct", "npv_dollars"});
}

void ProfileCsv(Program& p) {
  const CashFlowPattern& c = p.cash;
  const CsvRow key = EconKey(p, "NPV PROFILE");
  std::vector<CsvRow> rows;
  for (int k = 0; k < kProfileRates; ++k) {
    // The profile is held at real rates. The nominal one compounds inflation on top: 2 % real with
    // 4 % inflation gives 1.02 * 1.04, that is 6.08 %.
    const float nominal = static_cast<float>(NominalRate(c.profileRate[k], p.econ.generalInflation));
    rows.push_back(
        Joined(key, {Shortest(c.profileRate[k]), Shortest(nominal), Shortest(c.profileNPV[k])}));
  }
  AppendCsv(p, "NPVPROFILE.CSV", ProfileHeader(), rows);
}

CsvRow PerformanceHeader() {
  CsvRow header = {"npv_dollars", "eai_dollars", "sev_dollars", "benefit_cost", "payback_years",
                   "irr_count"};
  // PerformanceCsv fills the same pairs, real before nominal, up to the same kMaxIRR.
  for (int i = 0; i < kMaxIRR; ++i) {
    header.push_back("irr" + std::to_string(i + 1) + "_real_pct");
    header.push_back("irr" + std::to_string(i + 1) + "_nominal_pct");
  }
  return EconHeader(header);
}

void PerformanceCsv(Program& p) {
  const InvestmentResults& r = p.invest;
  // -1 and -10 are markers for a ratio that has no value, not ratios. A ratio of 0, as with no
  // revenues, is a real figure and is written.
  const bool ratio = r.benefitCost != -1 && r.benefitCost != -10;
  CsvRow row = Joined(EconKey(p, "INVESTMENT PERFORMANCE ANALYSIS"),
                      {Shortest(r.NPV), Shortest(r.EAI), Defined(r.sevDefined, r.SEV),
                       Defined(ratio, r.benefitCost),
                       r.payback >= 0 ? std::to_string(r.payback) : std::string(),
                       std::to_string(r.irrCount)});
  // All slots are written, found or not, so that the row keeps as many fields as the header.
  for (int i = 0; i < kMaxIRR; ++i) {
    // A rate outside the searched range is counted but not found.
    const bool found = i < r.irrCount && r.irr[i] != kNoRate;
    // For an empty slot this converts a meaningless rate, but Defined then drops the result.
    const float nominal = static_cast<float>(NominalRate(r.irr[i], p.econ.generalInflation));
    row.push_back(Defined(found, r.irr[i]));
    row.push_back(Defined(found, nominal));
  }
  AppendCsv(p, "PERFORMANCE.CSV", PerformanceHeader(), {row});
}

// The activity columns both tables start with, costs listed first.
CsvRow ActivityFields(const EconSettings& e, int i) {
  // Entries are numbered from 1 as on the screen, while i counts from 0. Costs fill the indexes
  // below NC.
  return {std::to_string(i + 1), Trim(e.diary[i].name), i < e.NC ? "COST" : "REVENUE"};
}

CsvRow SensitivityHeader() {
  return EconHeader({"entry", "item", "kind", "npv_change_dollars", "eai_change_dollars",
                     "sev_change_dollars"});
}

void SensitivityCsv(Program& p) {
  const EconSettings& e = p.econ;
  const CsvRow key = EconKey(p, "SENSITIVITY ANALYSIS");
  std::vector<CsvRow> rows;
  for (int i = 0; i < e.N; ++i) {
    // The effect of a 10 % change in the activity: a cost with a present value of 100 gives 10.
    const float npv = 0.1f * PresentValue(e, e.diary[i]);
    float eai, sev;
    // PresentValue has discounted at the entered rate, but the yearly equivalents need the real
    // rate. At a real rate of 0 the SEV has no value and its field stays empty.
    const bool sevDefined = Annualize(npv, e.realRate, e.length, eai, sev);
    rows.push_back(Joined(Joined(key, ActivityFields(e, i)),
                          {Shortest(npv), Shortest(eai), Defined(sevDefined, sev)}));
  }
  AppendCsv(p, "SENSITIVITY.CSV", SensitivityHeader(), rows);
}

CsvRow RiskHeader() {
  return EconHeader({"entry", "item", "kind", "percent_change_pct", "dollar_change_dollars"});
}

// At an NPV of exactly 0 no change is needed and the screen shows a warning
// in place of figures: the changes are empty.
void RiskCsv(Program& p) {
  const EconSettings& e = p.econ;
  const float NPV = p.invest.NPV;
  const CsvRow key = EconKey(p, "RISK ANALYSIS");
  std::vector<CsvRow> rows;
  for (int i = 0; i < e.N; ++i) {
    CsvRow r = Joined(key, ActivityFields(e, i));
    // The row is still written, so the table lists the whole diary even without figures.
    if (NPV == 0) {
      rows.push_back(Joined(r, {"", ""}));
      continue;
    }
    float percent, dollars;
    RiskChange(NPV, PresentValue(e, e.diary[i]), i < e.NC, percent, dollars);
    rows.push_back(Joined(r, {Shortest(percent), Shortest(dollars)}));
  }
  AppendCsv(p, "RISK.CSV", RiskHeader(), rows);
}

}  // namespace

const std::vector<CsvTable>& CsvTables() {
  // Built once, on the first call; the returned reference stays valid until the program ends.
  static const std::vector<CsvTable> tables = [] {
    std::vector<CsvTable> t = StandCsvTables();
    t.insert(t.end(), {{"CASHFLOW.CSV", CashFlowHeader()},
                       {"NPVPROFILE.CSV", ProfileHeader()},
                       {"PERFORMANCE.CSV", PerformanceHeader()},
                       {"SENSITIVITY.CSV", SensitivityHeader()},
                       {"RISK.CSV", RiskHeader()}});
    return t;
  }();
  return tables;
}

// Call this before the settings or the diary change: the key columns and the sensitivity and risk
// rows read p.econ as it stands now, whereas the other figures were stored by the analysis.
void CsvEconomics(Program& p) {
  CashFlowCsv(p);
  ProfileCsv(p);
  PerformanceCsv(p);
  SensitivityCsv(p);
  RiskCsv(p);
}

}  // namespace vando
