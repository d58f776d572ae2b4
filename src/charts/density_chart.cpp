// Reineke's density diagram: trees per acre against quadratic mean
// diameter on logarithmic axes, where every line of equal stand density
// index (TPA x (QMD / 10)^1.605) is straight, and the stand's course.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/axes.h"
#include "charts/charts.h"
#include "charts/course.h"

namespace vando {
namespace {

constexpr Colour kSdiLine{0.55, 0.55, 0.55};
constexpr double kReineke = 1.605;

// The ticks of a logarithmic axis: these times the powers of ten.
constexpr double kMantissas[] = {1, 1.5, 2, 3, 4, 5, 6, 8, 10};

// The tick next below (or above) v.
double LogStep(double v, bool up) {
  const double decade = std::pow(10.0, std::floor(std::log10(v)));
  constexpr int n = static_cast<int>(std::size(kMantissas));
  if (up) {
    for (double m : kMantissas)
      if (m * decade >= v * (1 - 1e-9)) return m * decade;
    return 10 * decade;
  }
  for (int i = n - 1; i >= 0; --i)
    if (kMantissas[i] * decade <= v * (1 + 1e-9)) return kMantissas[i] * decade;
  return decade;
}

// Positions are logarithms, as the frame is, while the texts give the plain values. From 2 to 30
// the ratio is 15, so the axis is wide and shows 2, 5, 10 and 20.
Ticks LogTicks(double lo, double hi) {
  Ticks t;
  // A wide axis keeps the ticks of 1, 2 and 5 only.
  const bool wide = hi / lo > 12;
  for (double decade = std::pow(10.0, std::floor(std::log10(lo))); decade <= hi; decade *= 10)
    for (double m : kMantissas) {
      // 10 is left out because the next decade brings it as its 1; otherwise the tick would come
      // twice.
      if (m == 10 || (wide && m != 1 && m != 2 && m != 5)) continue;
      const double v = m * decade;
      if (v < lo * (1 - 1e-9) || v > hi * (1 + 1e-9)) continue;
      char buf[32];
      std::snprintf(buf, sizeof buf, v < 10 && v != std::floor(v) ? "%.1f" : "%.0f", v);
      t.push_back({std::log10(v), buf});
    }
  return t;
}

// At a diameter of 10 the index equals the trees per acre.
double Sdi(double tpa, double qmd) { return tpa * std::pow(qmd / 10, kReineke); }

}  // namespace

// The window is settled first, since the ticks, the SDI levels and the frame all come from it.
// Text then goes through one LabelPlacer in order of claim: title and axes, the course's markers,
// SDI names, and last the points' names.
void DrawDensityChart(Canvas& c, const StandCourse& s) {
  const CoursePoints pts = StandingPoints(s);
  double qlo = 3, qhi = 20, tlo = 50, thi = 2000;  // without a course, a usual stand's range
  if (!pts.rows.empty()) {
    // Starting values that the first row replaces.
    qlo = tlo = 1e30, qhi = thi = 0;
    for (const CourseRow* r : pts.rows) {
      qlo = std::min<double>(qlo, r->QMD), qhi = std::max<double>(qhi, r->QMD);
      tlo = std::min<double>(tlo, r->TPA), thi = std::max<double>(thi, r->TPA);
    }
  }
  // The 8 % margin keeps points off the frame and gives even a single point a window with some
  // width: a QMD of 10 alone gives 8 to 15.
  qlo = LogStep(qlo / 1.08, false), qhi = LogStep(qhi * 1.08, true);
  tlo = LogStep(tlo / 1.08, false), thi = LogStep(thi * 1.08, true);
  const Ticks xt = LogTicks(qlo, qhi), yt = LogTicks(tlo, thi);
  const AxisStyle style{1, 1, "Quadratic mean diameter, inches (logarithmic)", "Trees per acre (logarithmic)"};
  const double left = std::max(150.0, 10 + YAxisRoom(c, yt, style));
  // The frame counts in logarithms, so whatever goes through f.At must be a log10 as well.
  // StandingPoints has already dropped rows with no trees, which have no logarithm.
  const Frame f{{left, 110, 1290, 860}, std::log10(qlo), std::log10(qhi), std::log10(tlo), std::log10(thi)};
  const auto at = [&](const CourseRow& r) { return f.At(std::log10(r.QMD), std::log10(r.TPA)); };
  LabelPlacer labels(c);
  const std::string title = ChartTitle(s.property, s.stand, "stand density (Reineke)");
  const Point ts = c.TextSize(title, 30);
  labels.Fixed({kChartWidth / 2.0 - ts.x / 2, 18}, title, 30, kInk, Role::Title);
  DrawTicks(c, labels, f, xt, yt, style);

  // Lines of equal SDI from the window's least to its greatest, at most a dozen.
  const double sdiLo = Sdi(tlo, qlo), sdiHi = Sdi(thi, qhi);
  const double step = NiceStep(sdiHi - sdiLo, 10);
  std::vector<double> levels;
  // Starts at the first whole step not below the least: from 130 with a step of 100, at 200.
  for (double v = std::ceil(sdiLo / step) * step; v <= sdiHi; v += step)
    if (v > 0) levels.push_back(v);
  c.BeginPlot(f.area, f.x0, f.x1, f.y0, f.y1);
  for (double sdi : levels) {
    // The SDI formula solved for trees: SDI 200 is 200 trees at 10 inches and about 66 at 20. As
    // the line is straight here, its two ends are enough.
    const auto tpaAt = [&](double q) { return sdi / std::pow(q / 10, kReineke); };
    c.Lines({f.At(std::log10(qlo), std::log10(tpaAt(qlo))), f.At(std::log10(qhi), std::log10(tpaAt(qhi)))},
            {kSdiLine, 1.5, true}, Role::DensityLine);
  }
  // Before any label inside the plot, because it blocks the markers' boxes.
  DrawCourse(c, labels, pts, at);
  c.EndPlot();
  const Box inner{f.area.x0 + 2, f.area.y0 + 2, f.area.x1 - 2, f.area.y1 - 2};
  // Each line's name on it, from the large diameters down.
  for (double sdi : levels) {
    const std::string text = "SDI " + TickText(sdi, step);
    const Point size = c.TextSize(text, 17);
    std::vector<Point> corners;
    // 41 places, evenly spaced on the logarithmic axis; those where the line is outside the window
    // fail the test against `inner`. A line with no free place stays unnamed.
    for (int k = 40; k >= 0; --k) {
      const double lq = f.x0 + (f.x1 - f.x0) * k / 40.0;
      const double tpa = sdi / std::pow(std::pow(10.0, lq) / 10, kReineke);
      corners.push_back(Centred(f.At(lq, std::log10(tpa)), size));
    }
    labels.Place(corners, text, 17, kSdiLine, Role::DensityLabel, inner, true);
  }
  NamePoints(c, labels, pts, at, inner, {1330, 110, 1590, 560});

  // The legend and the last point's figures.
  const double ly = 620, lx = 1310;
  c.Lines({{lx, ly}, {lx + 40, ly}}, {kSdiLine, 1.5, true}, Role::Legend);
  labels.Fixed({lx + 50, ly - 11}, "equal stand density index", 17, kInk, Role::Legend);
  c.Lines({{lx, ly + 40}, {lx + 40, ly + 40}}, {kCourseBlue, 2.5}, Role::Legend);
  c.Marker({lx + 20, ly + 40}, kCourseMarker, kCourseBlue, true, Role::Legend);
  labels.Fixed({lx + 50, ly + 29}, "stand's course", 17, kInk, Role::Legend);
  // Arrow takes a marker's radius off each end, so both are moved out by as much, and the arrow
  // fills the same 40 pixels as the samples above.
  Arrow(c, {lx - kCourseMarker, ly + 80}, {lx + 40 + kCourseMarker, ly + 80}, kThinningRed);
  labels.Fixed({lx + 50, ly + 69}, "thinning", 17, kInk, Role::Legend);
  char line[200];
  if (pts.rows.empty()) {
    std::snprintf(line, sizeof line, "No stand density: the stand has no standing trees.");
  } else {
    // The last row with trees, which may be the one before a final harvest. Its own SDI is used
    // where defined, else the formula behind the lines.
    const CourseRow& r = *pts.rows.back();
    std::snprintf(line, sizeof line, "In %d: %.0f trees per acre of %.1f in QMD; stand density index %.0f",
                  r.year, r.TPA, r.QMD, r.stocking.defined ? r.stocking.SDI : Sdi(r.TPA, r.QMD));
  }
  const Point size = c.TextSize(line, 18);
  labels.Fixed({kChartWidth / 2.0 - size.x / 2, 950}, line, 18, kInk, Role::Legend);
}

}  // namespace vando
