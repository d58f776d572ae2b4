/*
 * Turns a program's projection summary into a StandCourse, then draws that one course with each
 * chart kind in turn. The summary is a flat run of rows, split into standing rows and cuts by the
 * marks of its cycles. File names come from the cleaned stand name, the year and the kind.
 */
#include "charts/charts.h"

#include <cctype>

#include "charts/cairo_backend.h"
#include "stocking/stocking.h"
#include "text/format.h"

namespace vando {
namespace {

CourseRow RowOf(const SummaryRow& r, int cycle, bool afterCut) {
  const auto& v = r.v;
  CourseRow c;
  c.year = r.year;
  c.cycle = cycle;
  c.TPA = v[0];
  c.BA = v[2];
  c.QMD = QuadraticMeanDiameter(v[0], v[2]);
  c.merchCuft = v[4] + v[6];
  c.sawBdft = v[5];
  c.afterCut = afterCut;
  c.stocking = r.stocking;
  return c;
}

// Only letters, digits, '-' and '_' of the stand's name reach a file name,
// so that no name from a tree list can point elsewhere.
std::string FileStem(const std::string& stand) {
  // Each other byte becomes '_', so "OAK/HICK" gives "OAK_HICK"; different names can therefore
  // share a stem.
  std::string s;
  for (char ch : stand)
    s += std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' ? ch : '_';
  return s.empty() ? "stand" : s;
}

}  // namespace

const std::vector<ChartKind>& StandChartKinds() {
  static const std::vector<ChartKind> kinds = {
      {"stocking", DrawStockingChart}, {"density", DrawDensityChart}, {"yield", DrawYieldChart}};
  return kinds;
}

StandCourse CourseOf(const Program& p) {
  StandCourse s;
  s.property = Trim(p.hdr.property);
  s.stand = Trim(p.hdr.stand);
  s.volumes = p.opt.H != 0;
  s.bdftRule = p.opt.H == 2 ? Trim(p.sp.volLabel) : "INT. 1/4";
  const ProjectionSummary& sum = p.st.summary;
  // `guide` stays 0 until a row has defined stocking, and later rows replace it.
  int next = 0, guide = 0;
  // A cycle takes one row, or three when marked 1: before, removed, after. With marks 0, 1, 0 and
  // five rows, rows 0, 1, 3 and 4 are standing and row 2 is the cut.
  for (int c = 0; c <= p.st.cycle && c < kSummaryCycles && next < sum.count; ++c) {
    const SummaryRow& before = sum.row[next++];
    s.rows.push_back(RowOf(before, c, false));
    if (before.stocking.defined) guide = before.stocking.guide;
    if (sum.mark[c] == 1 && next + 2 <= sum.count) {
      s.cuts.push_back(RowOf(sum.row[next++], c, false));
      const SummaryRow& after = sum.row[next++];
      s.rows.push_back(RowOf(after, c, true));
      if (after.stocking.defined) guide = after.stocking.guide;
    }
  }
  // The guide the stand was last read on.
  s.guide = guide != 0 ? guide : StandGuide(p);
  return s;
}

std::vector<std::string> WriteStandCharts(const Program& p, const std::filesystem::path& folder,
                                          const std::string& name) {
  const StandCourse s = CourseOf(p);
  const std::string stem = FileStem(name.empty() ? s.stand : name) + "-" + std::to_string(p.st.year);
  std::vector<std::string> lines;
  for (const ChartKind& k : StandChartKinds()) {
    std::string error;
    const auto names = WriteChartFiles([&](Canvas& c) { k.draw(c, s); }, folder,
                                       stem + "-" + k.name, error);
    // An empty list means this chart failed; its reason is reported and the remaining kinds are
    // still tried.
    if (names.empty()) lines.push_back(" No " + std::string(k.name) + " chart written: " + error + ".");
    for (const std::string& n : names) lines.push_back(" Chart written: " + n);
  }
  return lines;
}

}  // namespace vando
