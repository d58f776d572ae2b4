// The stocking chart: the stand's course on its guide, fitted to the
// course, with the A-line and B-line, lines of equal percent stocking and
// of equal quadratic mean diameter, every point named, a thinning as an
// arrow and a final harvest as the course's end.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/axes.h"
#include "charts/charts.h"
#include "charts/course.h"
#include "stocking/stocking.h"

namespace vando {
namespace {

constexpr Colour kALine{0.0, 0.45, 0.2}, kBLine{0.8, 0.4, 0.0}, kPercent{0.55, 0.55, 0.55},
    kDiameter{0.45, 0.55, 0.78};

// The line's points from far beyond the 3-inch point, through the table,
// to far beyond the 14-inch point, scaled to `percent` of it.
std::vector<GuidePoint> GuideLine(const StockingGuide& g, bool aLine, float percent) {
  std::vector<GuidePoint> v;
  const float k = percent / 100;
  auto add = [&](GuidePoint q) { v.push_back({q.TPA * k, q.BA * k}); };
  add(LineOnRay(g, aLine, 0.5f));
  for (int i = 0; i < kGuidePoints; ++i)
    add(aLine ? GuidePoint{g.aTPA[i], g.aBA[i]} : GuidePoint{g.bTPA[i], g.bBA[i]});
  add(LineOnRay(g, aLine, 200));
  return v;
}

// Points along the line's segments, from its large-diameter end down, for
// the places of its label.
std::vector<GuidePoint> Along(const std::vector<GuidePoint>& v) {
  std::vector<GuidePoint> out;
  for (std::size_t i = v.size() - 1; i > 0; --i)
    for (int k = 0; k < 12; ++k) {
      const float t = k / 12.0f;
      out.push_back({v[i].TPA + (v[i - 1].TPA - v[i].TPA) * t, v[i].BA + (v[i - 1].BA - v[i].BA) * t});
    }
  return out;
}

bool Inside(const Frame& f, const GuidePoint& q) {
  return q.TPA >= f.x0 && q.TPA <= f.x1 && q.BA >= f.y0 && q.BA <= f.y1;
}

std::vector<Point> OnPage(const Frame& f, const std::vector<GuidePoint>& v, std::size_t from,
                          std::size_t to) {
  std::vector<Point> pts;
  for (std::size_t i = from; i <= to && i < v.size(); ++i) pts.push_back(f.At(v[i].TPA, v[i].BA));
  return pts;
}

// Solid across the table, dashed where the line is carried beyond it.
void DrawGuideLine(Canvas& c, const Frame& f, const std::vector<GuidePoint>& v, Pen pen, Role r) {
  c.Lines(OnPage(f, v, 1, kGuidePoints), pen, r);
  pen.dashed = true;
  c.Lines(OnPage(f, v, 0, 1), pen, r);
  c.Lines(OnPage(f, v, kGuidePoints, kGuidePoints + 1), pen, r);
}

// One axis fitted to the values: a margin round them, ends on whole
// steps, from 0 when the values come near it.
struct Axis {
  double from, to, step;
};
Axis Fit(double lo, double hi) {
  const double span = std::max(hi - lo, 0.1 * hi);
  lo -= 0.06 * span;
  hi += 0.06 * span;
  if (lo < 0.25 * (hi - lo)) lo = 0;
  const double step = NiceStep(hi - lo, 8);
  return {std::floor(lo / step + 1e-9) * step, StepCeiling(hi, step), step};
}

// The window of the chart: the course's points and, on the rays of its
// smallest and largest diameter, the A-line and the B-line, so that the
// stand's place between them shows; the whole guide without a course.
void Window(const StockingGuide& g, const CoursePoints& pts, Axis& x, Axis& y) {
  if (pts.rows.empty()) {
    x = {0, g.MAXTPA, NiceStep(g.MAXTPA, 8)};
    y = {0, g.MAXBA, NiceStep(g.MAXBA, 8)};
    return;
  }
  double tlo = 1e30, thi = 0, blo = 1e30, bhi = 0, qlo = 1e30, qhi = 0;
  auto take = [&](double tpa, double ba) {
    tlo = std::min(tlo, tpa), thi = std::max(thi, tpa);
    blo = std::min(blo, ba), bhi = std::max(bhi, ba);
  };
  for (const CourseRow* r : pts.rows) {
    take(r->TPA, r->BA);
    qlo = std::min<double>(qlo, r->QMD), qhi = std::max<double>(qhi, r->QMD);
  }
  for (double q : {qlo, qhi})
    for (bool aLine : {true, false})
      if (q > 0) {
        const GuidePoint p = LineOnRay(g, aLine, static_cast<float>(q));
        take(p.TPA, p.BA);
      }
  x = Fit(tlo, thi);
  y = Fit(blo, bhi);
}

void Legend(Canvas& c, LabelPlacer& labels, const Box& at, bool harvest) {
  struct Entry { const char* text; Colour colour; double width; bool dashed; int kind; };
  std::vector<Entry> entries = {
      {"A-line and B-line", kALine, 4, false, 0},
      {"beyond 3 and 14 in", kALine, 4, true, 0},
      {"equal percent stocking", kPercent, 1.5, true, 0},
      {"equal QMD, inches", kDiameter, 1.5, false, 0},
      {"stand's course", kCourseBlue, 2.5, false, 1},
      {"thinning", kThinningRed, 3, false, 2},
  };
  if (harvest) entries.push_back({"final harvest", kThinningRed, 3, false, 3});
  c.Lines({{at.x0, at.y0}, {at.x1, at.y0}, {at.x1, at.y1}, {at.x0, at.y1}, {at.x0, at.y0}},
          {kGridGrey, 1.5}, Role::Legend);
  labels.Block(at);
  double y = at.y0 + 24;
  for (const Entry& e : entries) {
    const Point a{at.x0 + 12, y}, b{at.x0 + 52, y};
    if (e.kind == 2) {
      Arrow(c, {a.x - kCourseMarker, y}, {b.x + kCourseMarker, y}, e.colour);
    } else if (e.kind == 3) {
      const double m = (a.x + b.x) / 2, r = kCourseMarker + 5;
      c.Marker({m, y}, kCourseMarker, kCourseBlue, true, Role::Legend);
      c.Lines({{m - r, y - r}, {m + r, y - r}, {m + r, y + r}, {m - r, y + r}, {m - r, y - r}}, {e.colour, 3},
              Role::Legend);
    } else {
      c.Lines({a, b}, {e.colour, e.width, e.dashed}, Role::Legend);
    }
    if (e.kind == 1) c.Marker({(a.x + b.x) / 2, y}, kCourseMarker, e.colour, true, Role::Legend);
    const Point s = c.TextSize(e.text, 17);
    c.Text({b.x + 10, y - s.y / 2}, e.text, 17, kInk, Role::Legend);
    y += 38;
  }
}

// The figures of the last point that stands on the guide, as the
// spreadsheet rows give them, in whole numbers and tenths, on a line
// below the chart; said so when no point does.
void LastPoint(Canvas& c, LabelPlacer& labels, const StandCourse& s, const CoursePoints& pts, double y) {
  char line[200];
  const CourseRow* last = nullptr;
  for (const CourseRow& r : s.rows)
    if (r.stocking.defined) last = &r;
  if (!last) {
    std::snprintf(line, sizeof line, "No stocking figures: the stand has no standing trees.");
  } else {
    const StockingFigures& f = last->stocking;
    const bool beforeHarvest = pts.harvest >= 0 && pts.rows[pts.harvest] == last;
    std::snprintf(line, sizeof line,
                  "In %d%s: stocking %.0f %%, QMD %.1f in; B-line %.1f sq ft, %.0f trees; "
                  "stand density index %.0f",
                  last->year, beforeHarvest ? ", before the final harvest" : "", f.percent, last->QMD, f.bBA,
                  f.bTPA, f.SDI);
  }
  const Point size = c.TextSize(line, 18);
  labels.Fixed({kChartWidth / 2.0 - size.x / 2, y}, line, 18, kInk, Role::Legend);
}

// Where the ray of a diameter leaves the window (at its top or right
// edge); false when the ray misses the window.
bool RayExit(const Frame& f, double slope, Point& exit, bool& top) {
  const double x = std::min(f.x1, f.y1 / slope);
  top = f.y1 / slope <= f.x1;
  if (x < f.x0 || slope * x < f.y0) return false;
  exit = f.At(x, slope * x);
  return true;
}

// Labels of the diameter rays, outside the plotting area where each ray
// leaves it: above the top edge or right of the right edge.
void DiameterLabels(Canvas& c, LabelPlacer& labels, const Frame& f, const StockingGuide& g) {
  const Box page{0, 0, kChartWidth, kChartHeight};
  for (int k = kGuidePoints - 1; k >= 0; --k) {
    Point exit;
    bool top;
    if (!RayExit(f, kBAFactor * g.D[k] * g.D[k], exit, top)) continue;
    const std::string text = TickText(g.D[k], 1) + " in";
    const Point size = c.TextSize(text, 18);
    std::vector<Point> corners;
    if (top) {
      for (int row = 0; row < 3; ++row) corners.push_back({exit.x - size.x / 2, f.area.y0 - 6 - (row + 1) * size.y});
    } else {
      for (double dy : {0.0, -size.y, size.y, -2 * size.y, 2 * size.y, -3 * size.y, 3 * size.y})
        corners.push_back({f.area.x1 + 8, exit.y - size.y / 2 + dy});
    }
    labels.Place(corners, text, 18, kDiameter, Role::DiameterLabel, page);
  }
}

// Every 10 % that shows inside the chart, the A-line's own 100 % apart.
std::vector<int> PercentLines(Canvas& c, const Frame& f, const StockingGuide& g) {
  std::vector<int> percents;
  for (int pct = 10; pct <= 120; pct += 10) {
    const auto v = GuideLine(g, true, static_cast<float>(pct));
    const auto along = Along(v);
    if (pct == 100 || std::none_of(along.begin(), along.end(), [&](const GuidePoint& q) { return Inside(f, q); }))
      continue;
    percents.push_back(pct);
    c.Lines(OnPage(f, v, 0, v.size() - 1), {kPercent, 1.5, true}, Role::PercentLine);
  }
  return percents;
}

// From the origin to where each ray leaves the window.
void DiameterRays(Canvas& c, const Frame& f, const StockingGuide& g) {
  for (int k = 0; k < kGuidePoints; ++k) {
    const double s = kBAFactor * g.D[k] * g.D[k];
    Point exit;
    bool top;
    if (RayExit(f, s, exit, top)) c.Lines({f.At(0, 0), exit}, {kDiameter, 1.5}, Role::DiameterLine);
  }
}

// A line's name beside (or on) its points from the larger diameters down,
// at the first place with room.
void LineLabel(Canvas& c, LabelPlacer& labels, const Frame& f, const std::vector<GuidePoint>& v,
               const std::string& text, Colour colour, bool above, Role role, bool onLine) {
  const Box inner{f.area.x0 + 2, f.area.y0 + 2, f.area.x1 - 2, f.area.y1 - 2};
  const Point size = c.TextSize(text, 19);
  std::vector<Point> corners;
  for (const GuidePoint& q : Along(v)) {
    if (!Inside(f, q)) continue;
    const Point at = f.At(q.TPA, q.BA);
    if (onLine) corners.push_back(Centred(at, size));
    corners.push_back({at.x + 6, above ? at.y - 8 - size.y : at.y + 8});
    corners.push_back({at.x - 6 - size.x, above ? at.y - 8 - size.y : at.y + 8});
  }
  labels.Place(corners, text, 19, colour, role, inner, true);
}

}  // namespace

void DrawStockingChart(Canvas& c, const StandCourse& s) {
  const StockingGuide& g = Guide(s.guide);
  const CoursePoints pts = StandingPoints(s);
  Axis x, y;
  Window(g, pts, x, y);
  const AxisStyle style{x.step, y.step, "Trees per acre", "Basal area, sq ft per acre"};
  const double left = std::max(150.0, 10 + YAxisRoom(c, LinearTicks(y.from, y.to, y.step), style));
  const Frame f{{left, 110, 1290, 860}, x.from, x.to, y.from, y.to};
  LabelPlacer labels(c);
  const std::string title = ChartTitle(s.property, s.stand,
                                       std::string(s.guide == kPineGuide ? "shortleaf pine" : "upland oak") +
                                           " stocking guide");
  const Point ts = c.TextSize(title, 30);
  labels.Fixed({kChartWidth / 2.0 - ts.x / 2, 18}, title, 30, kInk, Role::Title);
  DrawAxes(c, labels, f, style);
  Legend(c, labels, {1310, pts.harvest >= 0 ? 580.0 : 600.0, 1590, 860}, pts.harvest >= 0);
  LastPoint(c, labels, s, pts, 950);

  c.BeginPlot(f.area, f.x0, f.x1, f.y0, f.y1);
  const std::vector<int> percents = PercentLines(c, f, g);
  DiameterRays(c, f, g);
  const auto aLine = GuideLine(g, true, 100), bLine = GuideLine(g, false, 100);
  DrawGuideLine(c, f, aLine, {kALine, 4}, Role::GuideLine);
  DrawGuideLine(c, f, bLine, {kBLine, 4}, Role::GuideLine);
  const auto at = [&](const CourseRow& r) { return f.At(r.TPA, r.BA); };
  DrawCourse(c, labels, pts, at);
  c.EndPlot();

  DiameterLabels(c, labels, f, g);
  LineLabel(c, labels, f, aLine, "A-line, 100 %", kALine, true, Role::GuideLabel, false);
  LineLabel(c, labels, f, bLine, "B-line", kBLine, false, Role::GuideLabel, false);
  for (int pct : percents)
    LineLabel(c, labels, f, GuideLine(g, true, static_cast<float>(pct)), std::to_string(pct) + " %",
              kPercent, true, Role::PercentLabel, true);
  const Box inner{f.area.x0 + 2, f.area.y0 + 2, f.area.x1 - 2, f.area.y1 - 2};
  NamePoints(c, labels, pts, at, inner, {1370, 110, 1590, 560});
}

}  // namespace vando
