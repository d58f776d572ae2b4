// The yield chart: trees, basal area, quadratic mean diameter and volumes
// over the years, one panel each, the standing stand as a line and what
// each cut removed as a bar beside it.
#include <algorithm>
#include <cmath>

#include "charts/axes.h"
#include "charts/charts.h"

namespace vando {
namespace {

constexpr Colour kStanding{0.1, 0.2, 0.6}, kRemoved{0.8, 0.3, 0.1}, kCut{0.8, 0.1, 0.1};

// One Panel serves every figure because the column is picked by a member pointer, so r.*figure
// reads the same field from standing rows and from cuts. The title is only borrowed and must
// outlive the drawing.
struct Series {
  const char* title;
  float CourseRow::*figure;
  bool bars;  // removals as bars; a diameter is not a quantity removed
};

void Panel(Canvas& c, const StandCourse& s, const Series& series, const Box& panel,
           double firstYear, double lastYear, double yearStep) {
  LabelPlacer labels(c);
  const Point ts = c.TextSize(series.title, 21);
  labels.Fixed({(panel.x0 + panel.x1) / 2 - ts.x / 2, panel.y0}, series.title, 21, kInk,
               Role::AxisTitle);
  // The scale covers the cuts as well as the standing rows, so a removal larger than any standing
  // value still fits. If every figure is 0, a top of 1 is used instead, so that the axis keeps
  // some height.
  double top = 0;
  for (const CourseRow& r : s.rows) top = std::max<double>(top, r.*series.figure);
  for (const CourseRow& r : s.cuts) top = std::max<double>(top, r.*series.figure);
  const double yStep = NiceStep(top > 0 ? top : 1, 5);
  const Frame f{{panel.x0 + 90, panel.y0 + 40, panel.x1 - 15, panel.y1 - 60}, firstYear, lastYear,
                0, StepCeiling(top > 0 ? top : 1, yStep)};
  DrawAxes(c, labels, f, {yearStep, yStep, "Year", "", 17});
  c.BeginPlot(f.area, f.x0, f.x1, f.y0, f.y1);
  // A bar a fifth of a tick step wide just right of the cut year.
  const double bar = yearStep / 5;
  for (const CourseRow& r : s.cuts) {
    const Point top2 = f.At(r.year, f.y1), bottom = f.At(r.year, f.y0);
    c.Lines({top2, bottom}, {kCut, 1.5, true}, Role::CutMark);
    // The two points are opposite corners, a on the baseline and b at the removed amount. With a
    // tick step of 10 years the bar is 2 wide and runs from 0.6 to 2.6 years after the cut, clear
    // of the dashed line.
    const Point a = f.At(r.year + bar * 0.3, 0), b = f.At(r.year + bar * 1.3, r.*series.figure);
    if (series.bars) {
      c.Fill({{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}}, kRemoved, Role::Removal);
    } else {
      const double m = (a.x + b.x) / 2;
      c.Fill({{m, b.y - 8}, {m + 8, b.y}, {m, b.y + 8}, {m - 8, b.y}}, kRemoved, Role::Removal);
    }
  }
  // Drawn after the cuts, so the course lies over their bars. It gets one point per row in row
  // order, which lets the marker loop use i for both.
  std::vector<Point> line;
  for (const CourseRow& r : s.rows) line.push_back(f.At(r.year, r.*series.figure));
  c.Lines(line, {kStanding, 3}, Role::Course);
  for (std::size_t i = 0; i < line.size(); ++i)
    c.Marker(line[i], 5, kStanding, !s.rows[i].afterCut, Role::CourseMarker);
  c.EndPlot();
}

// Colours, line widths and marker flags are repeated here by hand, so a change of style in Panel
// has to be made here too.
void Legend(Canvas& c, const Box& at) {
  double y = at.y0 + 30;
  c.Lines({{at.x0, y}, {at.x0 + 50, y}}, {kStanding, 3}, Role::Legend);
  c.Marker({at.x0 + 25, y}, 5, kStanding, true, Role::Legend);
  c.Text({at.x0 + 62, y - 11}, "standing", 18, kInk, Role::Legend);
  y += 40;
  c.Marker({at.x0 + 25, y}, 5, kStanding, false, Role::Legend);
  c.Text({at.x0 + 62, y - 11}, "standing, after a cut", 18, kInk, Role::Legend);
  y += 40;
  c.Fill({{at.x0 + 15, y - 10}, {at.x0 + 35, y - 10}, {at.x0 + 35, y + 10}, {at.x0 + 15, y + 10}},
         kRemoved, Role::Legend);
  c.Text({at.x0 + 62, y - 11}, "removed by the cut (its QMD: diamond)", 18, kInk, Role::Legend);
  y += 40;
  c.Lines({{at.x0 + 25, y - 14}, {at.x0 + 25, y + 14}}, {kCut, 1.5, true}, Role::Legend);
  c.Text({at.x0 + 62, y - 11}, "year of a cut", 18, kInk, Role::Legend);
}

}  // namespace

void DrawYieldChart(Canvas& c, const StandCourse& s) {
  const std::string title = s.property + ", stand " + s.stand + ": growth and yield";
  const Point ts = c.TextSize(title, 30);
  c.Text({kChartWidth / 2.0 - ts.x / 2, 18}, title, 30, kInk, Role::Title);
  // The first row is taken as the earliest year, while the last year is searched for. Without rows
  // both are 0.
  int first = s.rows.empty() ? 0 : s.rows.front().year, last = first;
  for (const CourseRow& r : s.rows) last = std::max(last, r.year);
  // Whole years, and room for the bars beside the last year.
  const double yearStep = std::max(1.0, NiceStep(std::max(last - first, 10), 5));
  // Half a step on each side is enough, as a bar ends 0.26 of a step after its year.
  const double x0 = first - yearStep / 2, x1 = last + yearStep / 2;
  // The series array keeps a pointer into this string, so it must live until the last panel is
  // drawn.
  const std::string bdft = "Sawlog volume, bd ft per acre (" + s.bdftRule + ")";
  const Series series[] = {
      {"Trees per acre", &CourseRow::TPA, true},
      {"Basal area, sq ft per acre", &CourseRow::BA, true},
      {"Quadratic mean diameter, inches", &CourseRow::QMD, false},
      {"Merchantable volume, cu ft per acre", &CourseRow::merchCuft, true},
      {bdft.c_str(), &CourseRow::sawBdft, true},
  };
  // The volumes stand last in the array, so leaving them out is just a shorter count.
  const int panels = s.volumes ? 5 : 3;
  for (int i = 0; i < panels; ++i) {
    // Three panels to a row: i = 4 gives column 1 of row 1, at 545, 540. The sixth place stays
    // free for the legend.
    const double px = 20 + (i % 3) * 525.0, py = 80 + (i / 3) * 460.0;
    Panel(c, s, series[i], {px, py, px + 525, py + 450}, x0, x1, yearStep);
  }
  Legend(c, {20 + 2 * 525.0 + 20, 80 + 460.0 + 60, kChartWidth - 20.0, kChartHeight - 20.0});
  if (!s.volumes)
    c.Text({20 + 40.0, 80 + 460.0 + 60}, "No volumes: run option H is 0.", 20, kInk, Role::Legend);
}

}  // namespace vando
