// The stocking chart: the stand's course on its guide, with the A-line and
// B-line, lines of equal percent stocking and of equal quadratic mean
// diameter, year labels that cover nothing, and a thinning as an arrow.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/axes.h"
#include "charts/charts.h"
#include "stocking/stocking.h"

namespace vando {
namespace {

constexpr Colour kALine{0.0, 0.45, 0.2}, kBLine{0.8, 0.4, 0.0}, kPercent{0.55, 0.55, 0.55},
    kDiameter{0.45, 0.55, 0.78}, kCourse{0.1, 0.2, 0.6}, kThinning{0.8, 0.1, 0.1};
constexpr double kMarker = 7;  // pixels, radius of a course marker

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

void Arrow(Canvas& c, Point from, Point to, Colour colour) {
  const double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
  if (len < 2 * kMarker + 1) return;
  const double ux = dx / len, uy = dy / len;
  const Point tip{to.x - ux * kMarker, to.y - uy * kMarker};
  const Point base{tip.x - ux * 18, tip.y - uy * 18};
  c.Lines({{from.x + ux * kMarker, from.y + uy * kMarker}, base}, {colour, 3}, Role::Thinning);
  c.Fill({tip, {base.x - uy * 8, base.y + ux * 8}, {base.x + uy * 8, base.y - ux * 8}}, colour,
         Role::Thinning);
}

void Legend(Canvas& c, LabelPlacer& labels, const Box& at) {
  struct Entry { const char* text; Colour colour; double width; bool dashed; int kind; };
  const Entry entries[] = {
      {"A-line and B-line", kALine, 4, false, 0},
      {"beyond 3 and 14 in", kALine, 4, true, 0},
      {"equal percent stocking", kPercent, 1.5, true, 0},
      {"equal QMD, inches", kDiameter, 1.5, false, 0},
      {"stand's course", kCourse, 2.5, false, 1},
      {"thinning", kThinning, 3, false, 2},
  };
  c.Lines({{at.x0, at.y0}, {at.x1, at.y0}, {at.x1, at.y1}, {at.x0, at.y1}, {at.x0, at.y0}},
          {kGridGrey, 1.5}, Role::Legend);
  labels.Block(at);
  double y = at.y0 + 24;
  for (const Entry& e : entries) {
    const Point a{at.x0 + 12, y}, b{at.x0 + 52, y};
    if (e.kind == 2) {
      Arrow(c, {a.x - kMarker, y}, {b.x + kMarker, y}, e.colour);
    } else {
      c.Lines({a, b}, {e.colour, e.width, e.dashed}, Role::Legend);
    }
    if (e.kind == 1) c.Marker({(a.x + b.x) / 2, y}, kMarker, e.colour, true, Role::Legend);
    const Point s = c.TextSize(e.text, 17);
    c.Text({b.x + 10, y - s.y / 2}, e.text, 17, kInk, Role::Legend);
    y += 40;
  }
}

// The last point's figures, as the spreadsheet rows give them, in whole
// numbers and tenths, on a line below the chart.
void LastPoint(Canvas& c, LabelPlacer& labels, const StandCourse& s, double y) {
  if (s.rows.empty() || !s.rows.back().stocking.defined) return;
  const CourseRow& r = s.rows.back();
  const StockingFigures& f = r.stocking;
  char line[160];
  std::snprintf(line, sizeof line,
                "In %d: stocking %.0f %%, QMD %.1f in; B-line %.1f sq ft, %.0f trees; "
                "stand density index %.0f",
                r.year, f.percent, r.QMD, f.bBA, f.bTPA, f.SDI);
  const Point size = c.TextSize(line, 18);
  labels.Fixed({kChartWidth / 2.0 - size.x / 2, y}, line, 18, kInk, Role::Legend);
}

// Labels of the diameter rays, outside the plotting area where each ray
// leaves it: above the top edge or right of the right edge.
void DiameterLabels(Canvas& c, LabelPlacer& labels, const Frame& f, const StockingGuide& g) {
  const Box page{0, 0, kChartWidth, kChartHeight};
  for (int k = kGuidePoints - 1; k >= 0; --k) {
    const double s = kBAFactor * g.D[k] * g.D[k];
    const std::string text = TickText(g.D[k], 1) + " in";
    const Point size = c.TextSize(text, 18);
    std::vector<Point> corners;
    if (f.y1 / s <= f.x1) {
      const double x = f.At(f.y1 / s, f.y1).x - size.x / 2;
      for (int row = 0; row < 3; ++row) corners.push_back({x, f.area.y0 - 6 - (row + 1) * size.y});
    } else {
      const double y = f.At(f.x1, s * f.x1).y - size.y / 2;
      for (double dy : {0.0, -size.y, size.y, -2 * size.y, 2 * size.y, -3 * size.y, 3 * size.y})
        corners.push_back({f.area.x1 + 8, y + dy});
    }
    labels.Place(corners, text, 18, kDiameter, Role::DiameterLabel, page);
  }
}

// Every 10 % that shows inside the chart, the A-line's own 100 % apart.
std::vector<int> PercentLines(Canvas& c, const Frame& f, const StockingGuide& g) {
  std::vector<int> percents;
  for (int pct = 10; pct <= 120; pct += 10) {
    const auto v = GuideLine(g, true, static_cast<float>(pct));
    const bool inside = std::any_of(v.begin() + 1, v.end() - 1, [&](const GuidePoint& q) {
      return q.TPA <= f.x1 && q.BA <= f.y1;
    });
    if (!inside) break;
    if (pct == 100) continue;
    percents.push_back(pct);
    c.Lines(OnPage(f, v, 0, v.size() - 1), {kPercent, 1.5, true}, Role::PercentLine);
  }
  return percents;
}

// From the origin to the edge of the plotting area.
void DiameterRays(Canvas& c, const Frame& f, const StockingGuide& g) {
  for (int k = 0; k < kGuidePoints; ++k) {
    const double s = kBAFactor * g.D[k] * g.D[k];
    const double t = std::min(f.x1, f.y1 / s);
    c.Lines({f.At(0, 0), f.At(t, s * t)}, {kDiameter, 1.5}, Role::DiameterLine);
  }
}

// Markers joined in order, a thinning as an arrow; the markers are kept
// clear of labels.
void Course(Canvas& c, LabelPlacer& labels, const Frame& f, const StandCourse& s) {
  for (std::size_t i = 1; i < s.rows.size(); ++i) {
    const CourseRow& r = s.rows[i];
    const Point from = f.At(s.rows[i - 1].TPA, s.rows[i - 1].BA), to = f.At(r.TPA, r.BA);
    if (r.afterCut) {
      Arrow(c, from, to, kThinning);
    } else {
      c.Lines({from, to}, {kCourse, 2.5}, Role::Course);
    }
  }
  for (const CourseRow& r : s.rows) {
    const Point at = f.At(r.TPA, r.BA);
    c.Marker(at, kMarker, kCourse, true, Role::CourseMarker);
    labels.Block({at.x - kMarker, at.y - kMarker, at.x + kMarker, at.y + kMarker});
  }
}

// A line's name beside (or on) its points from the larger diameters down,
// at the first place with room.
void LineLabel(Canvas& c, LabelPlacer& labels, const Frame& f, const std::vector<GuidePoint>& v,
               const std::string& text, Colour colour, bool above, Role role, bool onLine) {
  const Box inner{f.area.x0 + 2, f.area.y0 + 2, f.area.x1 - 2, f.area.y1 - 2};
  const Point size = c.TextSize(text, 19);
  std::vector<Point> corners;
  for (int k = kGuidePoints; k >= 1; --k) {
    const Point at = f.At(v[k].TPA, v[k].BA);
    if (onLine) corners.push_back(Centred(at, size));
    corners.push_back({at.x + 6, above ? at.y - 8 - size.y : at.y + 8});
    corners.push_back({at.x - 6 - size.x, above ? at.y - 8 - size.y : at.y + 8});
  }
  labels.Place(corners, text, 19, colour, role, inner, true);
}

}  // namespace

void DrawStockingChart(Canvas& c, const StandCourse& s) {
  const StockingGuide& g = Guide(s.guide);
  double tpaTop = g.MAXTPA, baTop = g.MAXBA;
  for (const CourseRow& r : s.rows) {
    tpaTop = std::max<double>(tpaTop, r.TPA);
    baTop = std::max<double>(baTop, r.BA);
  }
  const double xStep = NiceStep(tpaTop, 8), yStep = NiceStep(baTop, 8);
  const Frame f{{150, 110, 1290, 860}, 0, StepCeiling(tpaTop, xStep), 0,
                StepCeiling(baTop, yStep)};
  LabelPlacer labels(c);
  const std::string title = s.property + ", stand " + s.stand + ": " +
                            (s.guide == kPineGuide ? "shortleaf pine" : "upland oak") +
                            " stocking guide";
  const Point ts = c.TextSize(title, 30);
  labels.Fixed({kChartWidth / 2.0 - ts.x / 2, 18}, title, 30, kInk, Role::Title);
  DrawAxes(c, labels, f, {xStep, yStep, "Trees per acre", "Basal area, sq ft per acre"});
  Legend(c, labels, {1310, 600, 1590, 860});
  LastPoint(c, labels, s, 950);

  c.BeginPlot(f.area, f.x0, f.x1, f.y0, f.y1);
  const std::vector<int> percents = PercentLines(c, f, g);
  DiameterRays(c, f, g);
  const auto aLine = GuideLine(g, true, 100), bLine = GuideLine(g, false, 100);
  DrawGuideLine(c, f, aLine, {kALine, 4}, Role::GuideLine);
  DrawGuideLine(c, f, bLine, {kBLine, 4}, Role::GuideLine);
  Course(c, labels, f, s);
  c.EndPlot();

  DiameterLabels(c, labels, f, g);
  LineLabel(c, labels, f, aLine, "A-line, 100 %", kALine, true, Role::GuideLabel, false);
  LineLabel(c, labels, f, bLine, "B-line", kBLine, false, Role::GuideLabel, false);
  for (int pct : percents)
    LineLabel(c, labels, f, GuideLine(g, true, static_cast<float>(pct)), std::to_string(pct) + " %",
              kPercent, true, Role::PercentLabel, true);
  const Box inner{f.area.x0 + 2, f.area.y0 + 2, f.area.x1 - 2, f.area.y1 - 2};
  for (const CourseRow& r : s.rows) {
    const Point at = f.At(r.TPA, r.BA);
    const std::string year = std::to_string(r.year);
    labels.Place(Around(at, c.TextSize(year, 18), kMarker + 4), year, 18, kCourse,
                 Role::CourseLabel, inner);
  }
}

}  // namespace vando
