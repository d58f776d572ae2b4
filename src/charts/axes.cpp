/*
 * Turns data ranges into tick positions and texts, and draws a chart's grid, frame, ticks and axis
 * titles. DrawAxes makes linear ticks and hands them to DrawTicks, which a caller with ticks of
 * its own can use directly. Frame::At maps data to pixels; lines go straight to the canvas, texts
 * through the label placer. YAxisRoom adds up the same widths that DrawTicks takes left of the
 * area, so the two must change together.
 */
#include "charts/axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vando {

double NiceStep(double range, int ticks) {
  // Written this way round so that NaN is caught along with zero and negative ranges.
  if (!(range > 0)) return 1;
  const double raw = range / ticks;
  // A range of 100 with 5 ticks gives raw 20 and unit 10; step 10 would make 10 ticks, above 6.25,
  // so 20 is returned.
  const double unit = std::pow(10.0, std::floor(std::log10(raw)));
  // The finest step that does not give many more ticks than asked.
  for (double m : {1.0, 2.0, 5.0})
    if (range / (m * unit) <= ticks * 1.25) return m * unit;
  return 10 * unit;
}

double StepCeiling(double v, double step) {
  // The small slack keeps 3.0000000000000004 steps from becoming 4; the minimum of one step keeps
  // the axis from having no height when v is 0.
  const double n = std::ceil(v / step - 1e-9);
  return std::max(1.0, n) * step;
}

std::string TickText(double value, double step) {
  int decimals = 0;
  // A step of 0.25 is first whole at 25, so it gets two decimals.
  while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                   std::round(step * std::pow(10.0, decimals))) > 1e-6)
    ++decimals;
  char buf[32];
  const double v = std::round(value / step) * step;  // no float noise from adding steps
  // Negative zero also equals 0, so it prints without a minus sign.
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v == 0 ? 0.0 : v);
  return buf;
}

Ticks LinearTicks(double from, double to, double step) {
  Ticks t;
  // The first multiple of the step at or above `from`: 3 with step 5 starts at 5. The step must be
  // above 0, or the loop does not end.
  const double first = std::ceil(from / step - 1e-9) * step;
  for (int i = 0;; ++i) {
    const double v = first + i * step;
    if (v > to + 1e-9 * std::max(1.0, std::fabs(to))) break;
    t.push_back({v, TickText(v, step)});
  }
  return t;
}

double YAxisRoom(Canvas& c, const Ticks& y, const AxisStyle& a) {
  double widest = 0;
  for (const auto& [v, text] : y) widest = std::max(widest, c.TextSize(text, a.size).x);
  const double title = a.yTitle.empty() ? 0 : c.TextSize(a.yTitle, a.size * 1.1).y;
  return 20 + widest + title + 4;
}

void DrawAxes(Canvas& c, LabelPlacer& labels, const Frame& f, const AxisStyle& a) {
  DrawTicks(c, labels, f, LinearTicks(f.x0, f.x1, a.xStep), LinearTicks(f.y0, f.y1, a.yStep), a);
}

void DrawTicks(Canvas& c, LabelPlacer& labels, const Frame& f, const Ticks& xt, const Ticks& yt,
               const AxisStyle& a) {
  const Box& b = f.area;
  for (const auto& [v, t] : xt) {
    const double x = f.At(v, f.y0).x;
    c.Lines({{x, b.y0}, {x, b.y1}}, {kGridGrey, 1}, Role::Grid);
    c.Lines({{x, b.y1}, {x, b.y1 + 8}}, {kInk, 2}, Role::Tick);
    const Point s = c.TextSize(t, a.size);
    // A number at the page's edge is moved in, not cut.
    labels.Fixed({std::clamp(x - s.x / 2, 2.0, kChartWidth - 2 - s.x), b.y1 + 12}, t, a.size, kInk,
                 Role::TickLabel);
  }
  for (const auto& [v, t] : yt) {
    const double y = f.At(f.x0, v).y;
    c.Lines({{b.x0, y}, {b.x1, y}}, {kGridGrey, 1}, Role::Grid);
    c.Lines({{b.x0 - 8, y}, {b.x0, y}}, {kInk, 2}, Role::Tick);
    const Point s = c.TextSize(t, a.size);
    labels.Fixed({b.x0 - 12 - s.x, y - s.y / 2}, t, a.size, kInk, Role::TickLabel);
  }
  c.Lines({{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}, {b.x0, b.y0}}, {kInk, 2},
          Role::Frame);
  const double title = a.size * 1.1;
  const Point xs = c.TextSize(a.xTitle, title), ys = c.TextSize(a.yTitle, title);
  // Starts below the tick numbers, which begin 12 pixels under the area.
  labels.Fixed({(b.x0 + b.x1) / 2 - xs.x / 2, b.y1 + 16 + a.size * 1.3}, a.xTitle, title, kInk,
               Role::AxisTitle);
  // The vertical title's box: its text height across, its length down.
  double widest = 0;
  // The title's box ends 8 pixels left of the widest number.
  for (const auto& [v, t] : yt) widest = std::max(widest, c.TextSize(t, a.size).x);
  if (!a.yTitle.empty())
    labels.Fixed({b.x0 - 20 - widest - ys.y, (b.y0 + b.y1) / 2 - ys.x / 2}, a.yTitle, title, kInk,
                 Role::AxisTitle, true);
}

std::string ChartTitle(const std::string& property, const std::string& stand, const std::string& what) {
  if (property.empty()) return (stand.empty() ? "The stand" : "Stand " + stand) + ": " + what;
  return property + (stand.empty() ? "" : ", stand " + stand) + ": " + what;
}

}  // namespace vando
