/*
 * Turns the finished stand tally and the projection summary into rows of text fields and hands
 * them to AppendCsv, which passes them to the program's table sink or appends them to a file in
 * the working folder. Each row is joined from blocks (key, figures, stocking), and its header is
 * joined from matching blocks in the same order. Nothing here checks that the two agree, so a
 * column added to one must go at the same place in the other. The tally must be complete before
 * the stand reports are written, since they only read it.
 */
#include "reports/csv.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "stocking/stocking.h"
#include "text/format.h"

namespace vando {
namespace {

// Wide enough for every limit below 10000.0: the screen's four columns show
// asterisks from 100.0 up, a field of the file never does.
std::string ClassLabel(const StandState& st, int k) {
  // A stored limit is its class's upper bound, so class k starts at the limit of class k - 1. With
  // limits 5 and 11, class 2 reads 5 and 11 - 0.1 and becomes "5.0-10.9".
  const float lower = k == 1 ? 0.0f : st.classLimit.at(k - 2);
  // The last class is open: its own stored limit is not read, and a single class gives "0.0+".
  if (k == st.NCLASS) return Trim(F(lower, 8, 1)) + "+";
  return Trim(F(lower, 8, 1)) + "-" + Trim(F(st.classLimit.at(k - 1) - 0.1f, 8, 1));
}

// The stand's place on its stocking guide; empty fields where it has none.
CsvRow StockingFields(const StockingFigures& f) {
  // Seven blanks, one for each StockingHeader column, keep the row as wide as its header.
  if (!f.defined) return {"", "", "", "", "", "", ""};
  return {Guide(f.guide).name, Shortest(f.percent), Shortest(f.bBA), Shortest(f.bTPA),
          Shortest(f.SDI), Shortest(f.share), f.extrapolated ? "1" : "0"};
}

CsvRow StockingHeader() {
  return {"guide", "stocking_pct", "b_line_ba_sqft", "b_line_tpa", "sdi", "guide_share_pct",
          "stocking_extrapolated"};
}

CsvRow Figures(const TallyFigures& f) {
  return {Shortest(f.liveTPA), Shortest(f.liveBA),  Shortest(f.liveDBH),
          Shortest(QuadraticMeanDiameter(f.liveTPA, f.liveBA)), Shortest(f.liveCAI), Shortest(f.cutTPA),
          Shortest(f.cutBA),   Shortest(f.mortTPA), Shortest(f.mortBA)};
}

CsvRow ConditionsHeader() {
  return Joined(Joined(ReportKeyHeader(), {"group", "group_name", "class", "class_dbh", "live_tpa",
                                     "live_ba_sqft", "mean_dbh_in", "qmd_in", "cai_in_per_year",
                                     "cut_tpa", "cut_ba_sqft", "mort_tpa", "mort_ba_sqft",
                                     "site_index"}),
                StockingHeader());
}

void ConditionsCsv(Program& p, std::string_view title) {
  const StandTally& T = p.tally;
  const StandState& st = p.st;
  const CsvRow key = ReportKey(p, title);
  std::vector<CsvRow> rows;
  auto add = [&](std::string group, std::string name, std::string cls, std::string label,
                 const TallyFigures& f, std::string site,
                 const StockingFigures& stocking = StockingFigures()) {
    CsvRow r = Joined(key, {group, name, cls, label});
    r = Joined(r, Figures(f));
    r.push_back(site);
    rows.push_back(Joined(r, StockingFields(stocking)));
  };
  for (int g = 1; g <= kGroups && !p.csvTotalsOnly; ++g) {
    const TallyFigures& tot = T.group.at(g - 1);
    // A group whose trees were all cut or died still gets its rows; one with none of the three is
    // left out.
    if (tot.liveTPA + tot.cutTPA + tot.mortTPA <= 0) continue;
    const std::string name = Trim(p.sp.groupName.at(g - 1));
    const std::string site = Shortest(st.SITE.at(g - 1));
    for (int k = 1; k <= st.NCLASS; ++k)
      add(std::to_string(g), name, std::to_string(k), ClassLabel(st, k), T.cell.at(g - 1).at(k - 1),
          site);
    // With a single class, the class 1 row stands for the group and no "ALL" row is added.
    if (st.NCLASS > 1) add(std::to_string(g), name, "ALL", "ALL", tot, site);
  }
  if (st.NCLASS > 1 && !p.csvTotalsOnly)
    for (int k = 1; k <= st.NCLASS; ++k)
      add("ALL", "ALL SPECIES", std::to_string(k), ClassLabel(st, k), T.cls.at(k - 1), "");
  // Written even under csvTotalsOnly, and the only row given stocking figures; the site field is
  // blank because site index is held by group.
  add("ALL", "STAND TOTALS", "ALL", "ALL", T.stand, "", StandStocking(p));
  AppendCsv(p, "CONDITIONS.CSV", ConditionsHeader(), rows);
}

CsvRow Volumes(const TallyVolumes& v) {
  return {Shortest(v.sawCuft),  Shortest(v.sawBdft), Shortest(v.pulpCuft),
          Shortest(v.pulpCuft / kCuftPerCord), Shortest(v.sawCuft + v.pulpCuft),
          Shortest(v.resCuft),  Shortest(v.resTons)};
}

CsvRow VolumesHeader() {
  return Joined(ReportKeyHeader(), {"group", "group_name", "saw_cuft", "saw_bdft", "pulp_cuft",
                              "pulp_cords", "merch_cuft", "residue_cuft", "residue_tons",
                              "bdft_rule", "mai_cuft_per_year"});
}

void VolumesCsv(Program& p, std::string_view title) {
  const StandTally& T = p.tally;
  const CsvRow key = ReportKey(p, title);
  const std::string rule = p.opt.H == 1 ? "INT. 1/4" : Trim(p.sp.volLabel);
  std::vector<CsvRow> rows;
  for (int g = 1; g <= kGroups && !p.csvTotalsOnly; ++g) {
    const TallyFigures& tot = T.group.at(g - 1);
    if (tot.liveTPA + tot.cutTPA + tot.mortTPA <= 0) continue;
    CsvRow r = Joined(Joined(key, {std::to_string(g), Trim(p.sp.groupName.at(g - 1))}),
                      Volumes(T.groupVol.at(g - 1)));
    rows.push_back(Joined(r, {rule, ""}));
  }
  CsvRow r = Joined(Joined(key, {"ALL", "STAND TOTALS"}), Volumes(T.standVol));
  // The group rows leave this last column blank; the stand has a mean annual increment only when
  // its age is above zero.
  rows.push_back(Joined(r, {rule, p.st.age > 0 ? Shortest(T.MAI) : ""}));
  AppendCsv(p, "VOLUMES.CSV", VolumesHeader(), rows);
}

CsvRow SummaryHeader() {
  return Joined({"property", "stand", "year", "age", "cycle", "status", "live_tpa", "died_tpa",
                 "ba_sqft", "mean_dbh_in", "qmd_in", "saw_cuft", "saw_bdft", "pulp_cuft",
                 "pulp_cords", "residue_cuft", "residue_tons"},
                StockingHeader());
}

// The values of v are not in column order: v[3] (died) comes second, basal area v[2] precedes mean
// diameter v[1], and residue cubic feet v[9] precede tons v[8].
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

}  // namespace

CsvRow ReportKey(const Program& p, std::string_view title) {
  return {Trim(p.hdr.property), Trim(p.hdr.stand), std::to_string(p.st.year),
          std::to_string(p.st.age), std::to_string(p.st.cycle), Trim(title)};
}

CsvRow ReportKeyHeader() { return {"property", "stand", "year", "age", "cycle", "report"}; }

// `a` is taken by value, so a shared key can be passed for row after row and stays unchanged.
CsvRow Joined(CsvRow a, const CsvRow& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string CsvField(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string q = "\"";
  // Inner quotes are doubled: 12" PINE becomes "12"" PINE".
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string CsvLine(const CsvRow& r) {
  std::string line;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(r[i]);
  }
  return line + "\r\n";
}

void AppendCsv(Program& p, const std::string& file, const CsvRow& header,
               const std::vector<CsvRow>& rows) {
  if (p.tables != nullptr) {
    // The sink gets the fields raw, without CSV quoting, and the header with every call.
    p.tables->Rows(file, header, rows);
    return;
  }
  std::error_code ec;
  // Must be tested before the stream below is opened, because opening creates the file. If the
  // size cannot be read, file_size returns a huge value and no header is added.
  const bool fresh = !std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0;
  std::string text;
  if (fresh) text += CsvLine(header);
  for (const CsvRow& r : rows) text += CsvLine(r);
  // Binary mode keeps the CR LF from CsvLine as it is on systems that translate line ends.
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Pushes the buffered text out now, so that a failed write shows in the stream state tested
  // next.
  out.flush();
  if (!out) p.con.Say(" Cannot write " + file + ": " + std::strerror(errno) + ".");
}

void CsvStandReport(Program& p, std::string_view title) {
  ConditionsCsv(p, title);
  if (p.opt.H != 0) VolumesCsv(p, title);
}

void CsvProjectionSummary(Program& p) {
  const ProjectionSummary& s = p.st.summary;
  std::vector<CsvRow> rows;
  int next = 0;
  // Rows are packed with no gaps, so `next` moves separately from the cycle. With four rows and
  // mark[1] = 1, cycle 0 takes row 0 and cycle 1 takes rows 1 to 3.
  for (int c = 0; c <= p.st.cycle && c < kSummaryCycles && next < s.count; ++c) {
    rows.push_back(SummaryRowFields(p, s.row[next++], c, "BEFORE"));
    // A marked cycle has two more rows, cut then after; both must lie within count before either
    // is read.
    if (s.mark[c] == 1 && next + 2 <= s.count) {
      rows.push_back(SummaryRowFields(p, s.row[next++], c, "CUT"));
      rows.push_back(SummaryRowFields(p, s.row[next++], c, "AFTER"));
    }
  }
  AppendCsv(p, "SUMMARY.CSV", SummaryHeader(), rows);
}

std::vector<CsvTable> StandCsvTables() {
  return {{"CONDITIONS.CSV", ConditionsHeader()},
          {"VOLUMES.CSV", VolumesHeader()},
          {"SUMMARY.CSV", SummaryHeader()}};
}

}  // namespace vando
