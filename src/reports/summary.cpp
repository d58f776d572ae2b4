// The projection summary: one row per cycle from the stand tally, two more
// for every harvest, and the summary pages at the end of a stand.
#include <string>

#include "reports/csv.h"
#include "reports/reports.h"
#include "stocking/stocking.h"
#include "text/format.h"

namespace vando {
namespace {


// Rows the summary must hold for cycles 0..cycles-1, as the marks say.
int RowsBefore(const ProjectionSummary& s, int cycles) {
  int rows = 0;
  for (int c = 0; c < cycles && c < kSummaryCycles; ++c) rows += s.mark[c] == 1 ? 3 : 1;
  return rows;
}

SummaryRow RowFromTally(const Program& p) {
  const StandTally& T = p.tally;
  SummaryRow r;
  r.year = p.st.year;
  r.age = p.st.age;
  r.v = {T.stand.liveTPA,    T.stand.liveDBH,    T.stand.liveBA,
         T.stand.mortTPA,    T.standVol.sawCuft, T.standVol.sawBdft,
         T.standVol.pulpCuft, T.standVol.pulpCuft / kCuftPerCord,
         T.standVol.resTons, T.standVol.resCuft};
  r.stocking = StandStocking(p);
  return r;
}

std::string RowLine(const SummaryRow& r, std::string_view status) {
  const auto& v = r.v;
  // Residue cubic feet come before tons, as in the heading.
  return " " + I(r.year, 4) + I(r.age, 5) + X(2) + A(status, 6) + Ir(v[0], 5) + Ir(v[3], 5) +
         Ir(v[2], 5) + F(v[1], 6, 1) + Ir(v[4], 6) + Ir(v[5], 8) + Ir(v[6], 6) + Ir(v[7], 6) +
         Ir(v[9], 6) + Ir(v[8], 6);
}

void TitleBox(Program& p) {
  p.Report(" " + Rule(':'));
  p.Report(" " + Framed(""));
  p.Report(" " + Framed(X(15) + "SUMMARY OF MANAGEMENT AND GROWTH PROJECTION"));
  p.Report(" " + Framed(""));
  p.Report(" " + Rule(':'));
}

void StandDescription(Program& p) {
  const int sg = p.hdr.siteGroup;
  p.Report("");
  p.Report(" Stand Description: ");
  p.Report(" " + std::string(18, '-') + " ");
  p.Report(" Stand Name: " + A(p.hdr.stand, 8));
  p.Report(" Initial Year of Projection: " + I(p.hdr.year, 4));
  p.Report(" Initial Age: " + I(p.hdr.age, 3));
  p.Report(" Site Index Species: " + A(p.sp.groupName.at(sg - 1), 12) + X(6) + "Site Index: " +
           F(p.st.SITE.at(sg - 1), 4, 1));
}

void ManagementApplied(Program& p) {
  const ManagementLog& log = p.st.log;
  p.Report("");
  p.Report(" Management Applied:");
  p.Report(" " + std::string(19, '-'));
  p.Report("");
  if (log.count == 0) p.Report(" None");
  for (int i = 0; i < log.count && i < kLogLines; ++i) p.Report(" " + A(log.line[i], 77));
}

void TableHeading(Program& p) {
  p.Report("");
  p.Report(" " + X(55) + "VOLUME");
  p.Report(" " + X(41) + std::string(35, '-'));
  p.Report(" " + X(43) + "SAWLOG" + X(6) + "PULPWOOD" + X(4) + "RESIDUAL ");
  p.Report(" " + X(12) + "MGMT" + X(3) + "TREES/AC" + X(3) + "BA/" + X(2) + "AVE" + X(3) +
           "-----------" + X(2) + "----------" + X(2) + "----------");
  p.Report(" YEAR" + X(2) + "AGE" + X(2) + "STATUS" + X(2) + "LIVE DIED" + X(2) + "AC" + X(3) +
           "DBH" + X(3) + "CUFT" + X(3) + "BDFT" + X(2) + "CUFT" + X(2) + "CORD" + X(2) + "CUFT" +
           X(2) + "TONS");
  p.Report(" " + Rule('-'));
}

// The rows cycle by cycle; false when the summary ran out of rows (it was
// full) before the current cycle.
bool TableRows(Program& p) {
  const ProjectionSummary& s = p.st.summary;
  int next = 0;
  for (int c = 0; c <= p.st.cycle; ++c) {
    if (c >= kSummaryCycles || next >= s.count) return false;
    p.Report(RowLine(s.row[next++], "BEFORE"));
    if (s.mark[c] == 1 && next + 2 <= s.count) {
      p.Report(RowLine(s.row[next++], "CUT"));
      p.Report(RowLine(s.row[next++], "AFTER"));
    }
    p.Report("");
    p.Report("");
  }
  return true;
}

}  // namespace

// A row that does not fit (99 rows, or cycles past the 50 marks) is not
// recorded and neither is anything after it, so the rows kept always read
// cycle by cycle. A cycle row never takes the last free row: a harvest
// refused for want of its two rows must not be followed by the next cycle.
void AppendCycleRow(Program& p) {
  ProjectionSummary& s = p.st.summary;
  const int c = p.st.cycle;
  if (c < 0 || c >= kSummaryCycles || s.count + 1 >= kSummaryRows ||
      s.count != RowsBefore(s, c))
    return;
  s.row[s.count++] = RowFromTally(p);
  s.mark[c] = 0;
}

void AppendHarvestRows(Program& p) {
  ProjectionSummary& s = p.st.summary;
  const int c = p.st.cycle;
  // Both rows or neither, and only right after this cycle's own row.
  if (c < 0 || c >= kSummaryCycles || s.count + 2 > kSummaryRows ||
      s.count != RowsBefore(s, c) + 1)
    return;
  const SummaryRow after = RowFromTally(p);
  SummaryRow cut = after;
  const SummaryRow& before = s.row[s.count - 1];
  for (int k : {0, 2, 4, 5, 6, 7, 8, 9}) cut.v[k] = before.v[k] - after.v[k];
  cut.v[1] = cut.v[3] = 0;  // no mean DBH or mortality of a harvest
  cut.stocking = StockingFigures();
  s.row[s.count++] = cut;
  s.row[s.count++] = after;
  s.mark[c] = 1;
}

void ShowProjectionSummary(Program& p) {
  p.con.ClearScreen();
  TitleBox(p);
  StandDescription(p);
  ManagementApplied(p);
  for (int i = 0; i < 3; ++i) p.con.Say("");
  Pause(p.con, " Press <ENTER> to continue:");
  p.con.ClearScreen();
  TableHeading(p);
  if (!TableRows(p)) p.Report(" Summary is full: later cycles are not shown.");
  if (p.csv) CsvProjectionSummary(p);
}

}  // namespace vando
