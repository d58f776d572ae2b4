// The yield chart: trees, basal area, quadratic mean diameter and volumes
// over the years, one panel each, the standing stand as a line and what
// each cut removed as a bar beside it. The comparison chart draws the
// stocking figures of several runs of a stand in the same panels.
#include <algorithm>
#include <cmath>

#include "charts/axes.h"
#include "charts/charts.h"

namespace vando {
namespace {

constexpr Colour kStanding{0.1, 0.2, 0.6}, kRemoved{0.8, 0.3, 0.1}, kCut{0.8, 0.1, 0.1};
// The lines of the runs compared, in turn.
constexpr Colour kRuns[] = {{0.1, 0.2, 0.6}, {0.85, 0.35, 0.0}, {0.0, 0.5, 0.25}, {0.55, 0.1, 0.6}};

// What one panel shows. The figure is a plain function of a row, so that the same one reads both
// the standing rows and the cuts.
struct Series {
  std::string title;
  float (*figure)(const CourseRow&);
  bool bars;  // removals as bars; a diameter is not a quantity removed
  bool stocking = false;  // only where the row stands on a guide
};

// Rows this leaves out count neither for the scale nor for the line, which then joins the shown
// rows on either side directly.
bool Shown(const Series& s, const CourseRow& r) { return !s.stocking || r.stocking.defined; }

// With cuts set there must be a course, as Panel takes the first one's; without cuts the list may
// be empty and only the axes are drawn.
struct PanelRuns {
  std::vector<const StandCourse*> courses;
  bool cuts = true;  // the removals of the (one) course
};

// Measures before it draws: the largest figure sets the y axis, the width of that axis's labels
// sets the left edge, and only then can the frame f be made that turns a year and a figure into a
// pixel.
void Panel(Canvas& c, const PanelRuns& runs, const Series& series, const Box& panel,
           double firstYear, double lastYear, double yearStep) {
  LabelPlacer labels(c);
  const Point ts = c.TextSize(series.title, 21);
  labels.Fixed({(panel.x0 + panel.x1) / 2 - ts.x / 2, panel.y0}, series.title, 21, kInk,
               Role::AxisTitle);
  double top = 0;
  for (const StandCourse* s : runs.courses) {
    for (const CourseRow& r : s->rows)
      if (Shown(series, r)) top = std::max<double>(top, series.figure(r));
    // The removals count for the scale too, or a cut larger than every standing figure would be
    // clipped at the top.
    if (runs.cuts)
      for (const CourseRow& r : s->cuts) top = std::max<double>(top, series.figure(r));
  }
  // With nothing above 0, a top of 1 stands in, so that the axis still has a height to divide by.
  const double yStep = NiceStep(top > 0 ? top : 1, 5);
  const double yTop = StepCeiling(top > 0 ? top : 1, yStep);
  const AxisStyle style{yearStep, yStep, "Year", "", 17};
  const double left = panel.x0 + std::max(90.0, YAxisRoom(c, LinearTicks(0, yTop, yStep), style));
  const Frame f{{left, panel.y0 + 40, panel.x1 - 15, panel.y1 - 60}, firstYear, lastYear, 0, yTop};
  DrawAxes(c, labels, f, style);
  c.BeginPlot(f.area, f.x0, f.x1, f.y0, f.y1);
  // A bar a fifth of a tick step wide just right of the cut year.
  const double bar = yearStep / 5;
  if (runs.cuts)
    for (const CourseRow& r : runs.courses.front()->cuts) {
      const Point top2 = f.At(r.year, f.y1), bottom = f.At(r.year, f.y0);
      c.Lines({top2, bottom}, {kCut, 1.5, true}, Role::CutMark);
      // a and b are opposite corners, a on the zero line. With a yearStep of 10 the bar is 2 years
      // wide, and a cut in 2000 is drawn from 2000.6 to 2002.6, clear of its dashed line.
      const Point a = f.At(r.year + bar * 0.3, 0), b = f.At(r.year + bar * 1.3, series.figure(r));
      if (series.bars) {
        c.Fill({{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}}, kRemoved, Role::Removal);
      } else {
        // The diamond stands where the middle of the bar's top would be, 8 pixels to each side,
        // and so marks a value without showing an amount from zero.
        const double m = (a.x + b.x) / 2;
        c.Fill({{m, b.y - 8}, {m + 8, b.y}, {m, b.y + 8}, {m - 8, b.y}}, kRemoved, Role::Removal);
      }
    }
  // The courses come after the cuts, so that their lines lie over the bars.
  for (std::size_t k = 0; k < runs.courses.size(); ++k) {
    // Colours repeat after the last: with four of them, the fifth run (k = 4) has the first one's
    // again.
    const Colour colour = runs.cuts ? kStanding : kRuns[k % std::size(kRuns)];
    std::vector<Point> line;
    // Filled in step with line, so that after[i] belongs to line[i] even where rows were left out.
    std::vector<bool> after;
    for (const CourseRow& r : runs.courses[k]->rows)
      if (Shown(series, r)) {
        line.push_back(f.At(r.year, series.figure(r)));
        after.push_back(r.afterCut);
      }
    c.Lines(line, {colour, 3}, Role::Course);
    // Drawn after the line to lie on top of it; a row after a cut gets a hollow marker.
    for (std::size_t i = 0; i < line.size(); ++i)
      c.Marker(line[i], 5, colour, !after[i], Role::CourseMarker);
  }
  c.EndPlot();
}

// Repeats by hand the pens, colours and marker shapes of Panel, so a change there has to be made
// here too. Each entry is centred on y, and the next lies 40 pixels lower.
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

// Whole years, and room for the bars beside the last year.
void Years(const std::vector<const StandCourse*>& courses, double& x0, double& x1, double& step) {
  int first = 0, last = 0;
  bool any = false;
  for (const StandCourse* s : courses)
    for (const CourseRow& r : s->rows) {
      // The first row sets both ends; starting from 0 instead would stretch the axis back to year
      // 0.
      first = any ? std::min(first, r.year) : r.year;
      last = any ? std::max(last, r.year) : r.year;
      any = true;
    }
  // A span of at least 10 years keeps the step above 0 for a single row or none, and a step of at
  // least 1 keeps the ticks from falling within a year.
  step = std::max(1.0, NiceStep(std::max(last - first, 10), 5));
  // Half a step is added at both ends: rows from 2000 to 2050 with a step of 10 give 1995 to 2055.
  // A bar ends 0.26 of a step after its year, so the last one fits.
  x0 = first - step / 2, x1 = last + step / 2;
}

float Tpa(const CourseRow& r) { return r.TPA; }
float Ba(const CourseRow& r) { return r.BA; }
float Qmd(const CourseRow& r) { return r.QMD; }
float Merch(const CourseRow& r) { return r.merchCuft; }
float Saw(const CourseRow& r) { return r.sawBdft; }
// This and Sdi read the stocking part of the row, so their series set the stocking flag and rows
// without a defined stocking are skipped.
float Percent(const CourseRow& r) { return r.stocking.percent; }
float Sdi(const CourseRow& r) { return r.stocking.SDI; }

}  // namespace

void DrawYieldChart(Canvas& c, const StandCourse& s) {
  const std::string title = ChartTitle(s.property, s.stand, "growth and yield");
  const Point ts = c.TextSize(title, 30);
  c.Text({kChartWidth / 2.0 - ts.x / 2, 18}, title, 30, kInk, Role::Title);
  double x0, x1, yearStep;
  // Called once for the whole chart, so that the same year stands at the same place in every
  // panel.
  Years({&s}, x0, x1, yearStep);
  const Series series[] = {
      {"Trees per acre", Tpa, true},
      {"Basal area, sq ft per acre", Ba, true},
      {"Quadratic mean diameter, inches", Qmd, false},
      {"Merchantable volume, cu ft per acre", Merch, true},
      {"Sawlog volume, bd ft per acre (" + s.bdftRule + ")", Saw, true},
  };
  // The volume series stand last in the array, so a shorter count is enough to leave them out.
  const int panels = s.volumes ? 5 : 3;
  for (int i = 0; i < panels; ++i) {
    // Three panels to a row: i = 4 is the second column of the second row, at x 545 and y 540.
    const double px = 20 + (i % 3) * 525.0, py = 80 + (i / 3) * 460.0;
    Panel(c, {{&s}, true}, series[i], {px, py, px + 525, py + 450}, x0, x1, yearStep);
  }
  // The legend takes the sixth cell, which is free with five panels as with three.
  Legend(c, {20 + 2 * 525.0 + 20, 80 + 460.0 + 60, kChartWidth - 20.0, kChartHeight - 20.0});
  if (!s.volumes)
    c.Text({20 + 40.0, 80 + 460.0 + 60}, "No volumes: run option H is 0.", 20, kInk, Role::Legend);
}

// The two lists go together by index: names[k] is the label of courses[k], and both take their
// colour from the same k.
void DrawComparisonChart(Canvas& c, const std::vector<StandCourse>& courses,
                         const std::vector<std::string>& names) {
  std::vector<const StandCourse*> runs;
  for (const StandCourse& s : courses) runs.push_back(&s);
  // Stands in when there are no courses, so that the title and the empty axes can still be drawn.
  const StandCourse none;
  const StandCourse& first = courses.empty() ? none : courses.front();
  const std::string title = ChartTitle(first.property, first.stand, "runs compared");
  const Point ts = c.TextSize(title, 30);
  c.Text({kChartWidth / 2.0 - ts.x / 2, 18}, title, 30, kInk, Role::Title);
  double x0, x1, yearStep;
  Years(runs, x0, x1, yearStep);
  const Series series[] = {
      {"Percent stocking", Percent, false, true},
      {"Quadratic mean diameter, inches", Qmd, false},
      {"Stand density index", Sdi, false, true},
      {"Basal area, sq ft per acre", Ba, false},
  };
  for (int i = 0; i < 4; ++i) {
    // Two columns of panels 630 wide: the right one ends at 20 + 640 + 630 = 1290, just left of
    // the legend at 1300.
    const double px = 20 + (i % 2) * 640.0, py = 70 + (i / 2) * 455.0;
    Panel(c, {runs, false}, series[i], {px, py, px + 630, py + 445}, x0, x1, yearStep);
  }
  double y = 110;
  for (std::size_t k = 0; k < names.size(); ++k, y += 40) {
    const Colour colour = kRuns[k % std::size(kRuns)];
    c.Lines({{1300, y}, {1350, y}}, {colour, 3}, Role::Legend);
    c.Marker({1325, y}, 5, colour, true, Role::Legend);
    c.Text({1360, y - 11}, names[k], 18, kInk, Role::Legend);
  }
  // y is now one row below the last name. The marker has the first run's colour, but a hollow one
  // means the same for every run.
  c.Marker({1325, y + 20}, 5, kRuns[0], false, Role::Legend);
  c.Text({1360, y + 9}, "after a cut", 18, kInk, Role::Legend);
}

}  // namespace vando
