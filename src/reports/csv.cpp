/*
 * Turns the results held in a Program into rows of text fields and adds them to CSV tables. A
 * table has one function naming its columns and others building its rows; the two agree by
 * position alone, so a column added to one must be added at the same place in the other. The row
 * builders calculate little themselves and read the tally, summary, cash flow and investment
 * results, which must be worked out before they are called. Everything then passes through
 * AppendCsv, which gives the rows to the program's table collector if it has one and otherwise
 * appends them to a file.
 */
#include "reports/csv.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "econ/econ.h"
#include "stocking/stocking.h"
#include "text/format.h"

namespace vando {
namespace {

// The key columns every row of a stand report starts with.
CsvRow Key(const Program& p, std::string_view title) {
  return {Trim(p.hdr.property), Trim(p.hdr.stand), std::to_string(p.st.year),
          std::to_string(p.st.age), std::to_string(p.st.cycle), Trim(title)};
}

CsvRow KeyHeader() { return {"property", "stand", "year", "age", "cycle", "report"}; }

// Takes `a` by value, so one key can be built once and joined to many rows without being changed.
CsvRow Joined(CsvRow a, const CsvRow& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Wide enough for every limit below 10000.0: the screen's four columns show
// asterisks from 100.0 up, a field of the file never does.
std::string ClassLabel(const StandState& st, int k) {
  // Classes count from 1 and classLimit holds the lower limits from class 2 on, so class k starts
  // at index k - 2 and ends 0.1 below index k - 1. With three classes and limits 5.0 and 11.0,
  // class 2 reads "5.0-10.9" and class 3 "11.0+". The last class returns before an upper limit is
  // looked up, as it has none.
  const float lower = k == 1 ? 0.0f : st.classLimit.at(k - 2);
  if (k == st.NCLASS) return Trim(F(lower, 8, 1)) + "+";
  return Trim(F(lower, 8, 1)) + "-" + Trim(F(st.classLimit.at(k - 1) - 0.1f, 8, 1));
}

// The stand's place on its stocking guide; empty fields where it has none.
CsvRow StockingFields(const StockingFigures& f) {
  // Five blanks, one for each name in StockingHeader, keep the row as long as its header.
  if (!f.defined) return {"", "", "", "", ""};
  return {Guide(f.guide).name, Shortest(f.percent), Shortest(f.bBA), Shortest(f.bTPA),
          Shortest(f.SDI)};
}

CsvRow StockingHeader() {
  return {"guide", "stocking_pct", "b_line_ba_sqft", "b_line_tpa", "sdi"};
}

// The quadratic mean diameter is worked here from live trees and basal area; it stands beside the
// tally's own mean diameter, which is a separate figure.
CsvRow Figures(const TallyFigures& f) {
  return {Shortest(f.liveTPA), Shortest(f.liveBA),  Shortest(f.liveDBH),
          Shortest(QuadraticMeanDiameter(f.liveTPA, f.liveBA)), Shortest(f.liveCAI), Shortest(f.cutTPA),
          Shortest(f.cutBA),   Shortest(f.mortTPA), Shortest(f.mortBA)};
}

CsvRow ConditionsHeader() {
  return Joined(Joined(KeyHeader(), {"group", "group_name", "class", "class_dbh", "live_tpa",
                                     "live_ba_sqft", "mean_dbh_in", "qmd_in", "cai_in_per_year",
                                     "cut_tpa", "cut_ba_sqft", "mort_tpa", "mort_ba_sqft",
                                     "site_index"}),
                StockingHeader());
}

// Rows run group by group, then all species by class, then the stand totals. Two groups present
// and three classes give 2 x (3 + 1) + 3 + 1 = 12 rows; with a single class they give 2 + 1 = 3.
void ConditionsCsv(Program& p, std::string_view title) {
  const StandTally& T = p.tally;
  const StandState& st = p.st;
  const CsvRow key = Key(p, title);
  std::vector<CsvRow> rows;
  auto add = [&](std::string group, std::string name, std::string cls, std::string label,
                 const TallyFigures& f, std::string site,
                 const StockingFigures& stocking = StockingFigures()) {
    CsvRow r = Joined(key, {group, name, cls, label});
    r = Joined(r, Figures(f));
    r.push_back(site);
    rows.push_back(Joined(r, StockingFields(stocking)));
  };
  for (int g = 1; g <= kGroups; ++g) {
    const TallyFigures& tot = T.group.at(g - 1);
    // Cut and dead trees count too, so a group that was cut entirely still gets its rows.
    if (tot.liveTPA + tot.cutTPA + tot.mortTPA <= 0) continue;
    const std::string name = Trim(p.sp.groupName.at(g - 1));
    const std::string site = Shortest(st.SITE.at(g - 1));
    for (int k = 1; k <= st.NCLASS; ++k)
      add(std::to_string(g), name, std::to_string(k), ClassLabel(st, k), T.cell.at(g - 1).at(k - 1),
          site);
    // With one class this row would repeat the figures of class 1, so it is left out.
    if (st.NCLASS > 1) add(std::to_string(g), name, "ALL", "ALL", tot, site);
  }
  if (st.NCLASS > 1)
    for (int k = 1; k <= st.NCLASS; ++k)
      add("ALL", "ALL SPECIES", std::to_string(k), ClassLabel(st, k), T.cls.at(k - 1), "");
  // Only this row carries stocking figures, since they describe the whole stand; its site index is
  // blank because that is held per group.
  add("ALL", "STAND TOTALS", "ALL", "ALL", T.stand, "", StandStocking(p));
  AppendCsv(p, "CONDITIONS.CSV", ConditionsHeader(), rows);
}

// Cords and merchantable volume are derived here: cords from the pulpwood cubic feet, merchantable
// as sawtimber plus pulpwood, without the residue.
CsvRow Volumes(const TallyVolumes& v) {
  return {Shortest(v.sawCuft),  Shortest(v.sawBdft), Shortest(v.pulpCuft),
          Shortest(v.pulpCuft / kCuftPerCord), Shortest(v.sawCuft + v.pulpCuft),
          Shortest(v.resCuft),  Shortest(v.resTons)};
}

CsvRow VolumesHeader() {
  return Joined(KeyHeader(), {"group", "group_name", "saw_cuft", "saw_bdft", "pulp_cuft",
                              "pulp_cords", "merch_cuft", "residue_cuft", "residue_tons",
                              "bdft_rule", "mai_cuft_per_year"});
}

void VolumesCsv(Program& p, std::string_view title) {
  const StandTally& T = p.tally;
  const CsvRow key = Key(p, title);
  const std::string rule = p.opt.H == 1 ? "INT. 1/4" : Trim(p.sp.volLabel);
  std::vector<CsvRow> rows;
  for (int g = 1; g <= kGroups; ++g) {
    const TallyFigures& tot = T.group.at(g - 1);
    if (tot.liveTPA + tot.cutTPA + tot.mortTPA <= 0) continue;
    CsvRow r = Joined(Joined(key, {std::to_string(g), Trim(p.sp.groupName.at(g - 1))}),
                      Volumes(T.groupVol.at(g - 1)));
    // The last field stays blank because the mean annual increment is given for the whole stand
    // only.
    rows.push_back(Joined(r, {rule, ""}));
  }
  CsvRow r = Joined(Joined(key, {"ALL", "STAND TOTALS"}), Volumes(T.standVol));
  // An average over the stand's age has no meaning at age 0, so the field is then blank.
  rows.push_back(Joined(r, {rule, p.st.age > 0 ? Shortest(T.MAI) : ""}));
  AppendCsv(p, "VOLUMES.CSV", VolumesHeader(), rows);
}

CsvRow SummaryHeader() {
  return Joined({"property", "stand", "year", "age", "cycle", "status", "live_tpa", "died_tpa",
                 "ba_sqft", "mean_dbh_in", "qmd_in", "saw_cuft", "saw_bdft", "pulp_cuft",
                 "pulp_cords", "residue_cuft", "residue_tons"},
                StockingHeader());
}

// The indexes into `v` do not follow the column order: deaths (3) come before basal area (2) and
// mean diameter (1), and residue cubic feet (9) before tons (8). Year and age come from the
// summary row, not from the stand's present state, because the rows cover earlier cycles as well.
CsvRow SummaryRowFields(const Program& p, const SummaryRow& s, int cycle, const char* status) {
  const auto& v = s.v;
  return Joined({Trim(p.hdr.property), Trim(p.hdr.stand), std::to_string(s.year),
                 std::to_string(s.age),   std::to_string(cycle), status,
                 Shortest(v[0]),          Shortest(v[3]),        Shortest(v[2]),
                 Shortest(v[1]),          Shortest(QuadraticMeanDiameter(v[0], v[2])), Shortest(v[4]),
                 Shortest(v[5]),          Shortest(v[6]),        Shortest(v[7]),
                 Shortest(v[9]),          Shortest(v[8])},
                StockingFields(s.stocking));
}

// --- The economics tables ---------------------------------------------------

// The stand's key, then what the evaluation was figured at, so that runs at
// several rates can be told apart in one file.
CsvRow EconKey(const Program& p, std::string_view table) {
  const EconSettings& e = p.econ;
  return Joined(Key(p, table),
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
  // The rate is a percent: at 4, D is 1.04, and a cost of 108.16 in period 2 is written as 108.16
  // / 1.0816 = 100. Period 0 is divided by 1 and so keeps its full value.
  const float D = 1 + e.discountRate / 100;
  std::vector<CsvRow> rows;
  // The cap at kYears keeps the index inside the yearly arrays when the evaluation is longer.
  for (int y = 0; y < std::min(e.length, kYears); ++y) {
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
    // The profile is held at real rates; the matching nominal rate is added with the general
    // inflation.
    const float nominal = static_cast<float>(NominalRate(c.profileRate[k], p.econ.generalInflation));
    rows.push_back(
        Joined(key, {Shortest(c.profileRate[k]), Shortest(nominal), Shortest(c.profileNPV[k])}));
  }
  AppendCsv(p, "NPVPROFILE.CSV", ProfileHeader(), rows);
}

CsvRow PerformanceHeader() {
  CsvRow header = {"npv_dollars", "eai_dollars", "sev_dollars", "benefit_cost", "payback_years",
                   "irr_count"};
  // Columns are made for all kMaxIRR slots whatever was found, so that each evaluation's row fits
  // the same header.
  for (int i = 0; i < kMaxIRR; ++i) {
    header.push_back("irr" + std::to_string(i + 1) + "_real_pct");
    header.push_back("irr" + std::to_string(i + 1) + "_nominal_pct");
  }
  return EconHeader(header);
}

void PerformanceCsv(Program& p) {
  const InvestmentResults& r = p.invest;
  // The values -1 and -10 mark a ratio that is not defined, and are written as a blank field.
  const bool ratio = r.benefitCost != -1 && r.benefitCost != -10;
  CsvRow row = Joined(EconKey(p, "INVESTMENT PERFORMANCE ANALYSIS"),
                      {Shortest(r.NPV), Shortest(r.EAI), Defined(r.sevDefined, r.SEV),
                       Defined(ratio, r.benefitCost),
                       r.payback >= 0 ? std::to_string(r.payback) : std::string(),
                       std::to_string(r.irrCount)});
  for (int i = 0; i < kMaxIRR; ++i) {
    // A rate outside the searched range is counted but not found.
    const bool found = i < r.irrCount && r.irr[i] != kNoRate;
    // Worked for every slot, but dropped by Defined below when the slot holds no rate. An
    // irr_count of 2 with kNoRate in the second slot thus leaves both irr2 columns blank.
    const float nominal = static_cast<float>(NominalRate(r.irr[i], p.econ.generalInflation));
    row.push_back(Defined(found, r.irr[i]));
    row.push_back(Defined(found, nominal));
  }
  AppendCsv(p, "PERFORMANCE.CSV", PerformanceHeader(), {row});
}

// The activity columns both tables start with, costs listed first.
CsvRow ActivityFields(const EconSettings& e, int i) {
  // The diary holds its NC costs first, so the index alone tells the kind: with NC = 3, entries 1
  // to 3 are costs and entry 4 is a revenue.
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
    // A tenth of the item's present value is what a 10 percent change in it moves the net present
    // value by: 50 dollars for an item worth 500.
    const float npv = 0.1f * PresentValue(e, e.diary[i]);
    float eai, sev;
    // Annualize fills `eai` and `sev` and returns whether `sev` has a meaning; if not, its field
    // is blank.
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
    // Tested before RiskChange is called; the entry keeps its row, so the table still lists every
    // activity.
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

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: 5" oak, red becomes "5"" oak, red".
std::string CsvField(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string CsvLine(const CsvRow& r) {
  std::string line;
  for (std::size_t i = 0; i < r.size(); ++i) {
    // The comma goes before each field but the first, so a blank last field still leaves its
    // separator and the column count holds.
    if (i > 0) line += ',';
    line += CsvField(r[i]);
  }
  return line + "\r\n";
}

void AppendCsv(Program& p, const std::string& file, const CsvRow& header,
               const std::vector<CsvRow>& rows) {
  // The collector gets the fields unquoted, and no file is touched.
  if (p.tables != nullptr) {
    p.tables->Rows(file, header, rows);
    return;
  }
  std::error_code ec;
  // The header is written only to a file that is absent or empty; later runs add rows beneath it,
  // so they rely on the column order staying the same. The error-code overloads do not throw, and
  // a size that cannot be read comes back as the largest value, not 0, so no second header is
  // written.
  const bool fresh = !std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0;
  std::string text;
  if (fresh) text += CsvLine(header);
  for (const CsvRow& r : rows) text += CsvLine(r);
  // Binary mode keeps the "\r\n" of CsvLine as it is; text mode on Windows would add another "\r".
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Pushes the buffered text out now, so that a failed write shows in the stream's state tested
  // next.
  out.flush();
  if (!out) p.con.Say(" Cannot write " + file + ": " + std::strerror(errno) + ".");
}

void CsvStandReport(Program& p, std::string_view title) {
  ConditionsCsv(p, title);
  // With option H at 0 no volume rows are written.
  if (p.opt.H != 0) VolumesCsv(p, title);
}

void CsvProjectionSummary(Program& p) {
  const ProjectionSummary& s = p.st.summary;
  std::vector<CsvRow> rows;
  int next = 0;
  // Summary rows are packed without gaps: a cycle takes one row, or three if its mark is 1. With
  // marks 0, 1, 0 and five rows, cycle 0 takes row 0, cycle 1 rows 1 to 3 and cycle 2 row 4, so
  // `next` must move in step with the cycles.
  for (int c = 0; c <= p.st.cycle && c < kSummaryCycles && next < s.count; ++c) {
    rows.push_back(SummaryRowFields(p, s.row[next++], c, "BEFORE"));
    // Both rows of the pair must exist: with `next` at 2 and a count of 4, rows 2 and 3 are read;
    // with a count of 3 neither is.
    if (s.mark[c] == 1 && next + 2 <= s.count) {
      rows.push_back(SummaryRowFields(p, s.row[next++], c, "CUT"));
      rows.push_back(SummaryRowFields(p, s.row[next++], c, "AFTER"));
    }
  }
  AppendCsv(p, "SUMMARY.CSV", SummaryHeader(), rows);
}

// Built on the first call from the same header functions the row writers use, so names cannot
// drift apart; the reference stays valid for later calls.
const std::vector<CsvTable>& CsvTables() {
  static const std::vector<CsvTable> tables = {
      {"CONDITIONS.CSV", ConditionsHeader()}, {"VOLUMES.CSV", VolumesHeader()},
      {"SUMMARY.CSV", SummaryHeader()},       {"CASHFLOW.CSV", CashFlowHeader()},
      {"NPVPROFILE.CSV", ProfileHeader()},    {"PERFORMANCE.CSV", PerformanceHeader()},
      {"SENSITIVITY.CSV", SensitivityHeader()}, {"RISK.CSV", RiskHeader()}};
  return tables;
}

void CsvEconomics(Program& p) {
  CashFlowCsv(p);
  ProfileCsv(p);
  PerformanceCsv(p);
  SensitivityCsv(p);
  RiskCsv(p);
}

}  // namespace vando
