/*
 * Turns data ranges into readable axes. A caller can choose a tick step for a range, round the top
 * of the axis up to whole steps, and pass both on in a Frame and an AxisStyle. Drawing then maps
 * each tick through Frame::At and words it from the same step, with lines going straight to the
 * canvas and texts through the label placer.
 */
#include "charts/axes.h"

#include <cmath>
#include <cstdio>

namespace vando {

double NiceStep(double range, int ticks) {
  // The negated test also catches NaN, so the logarithm below only sees a positive range.
  if (!(range > 0)) return 1;
  const double raw = range / ticks;
  // For a range of 23 and 5 ticks, raw is 4.6 and unit 1: steps of 1 and 2 give 23 and 11.5 ticks,
  // over the 6.25 allowed, so the step is 5.
  const double unit = std::pow(10.0, std::floor(std::log10(raw)));
  // The finest step that does not give many more ticks than asked.
  for (double m : {1.0, 2.0, 5.0})
    if (range / (m * unit) <= ticks * 1.25) return m * unit;
  return 10 * unit;
}

double StepCeiling(double v, double step) {
  const double n = std::ceil(v / step - 1e-9);
  return std::max(1.0, n) * step;
}

std::string TickText(double value, double step) {
  int decimals = 0;
  while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                   std::round(step * std::pow(10.0, decimals))) > 1e-6)
    ++decimals;
  char buf[32];
  const double v = std::round(value / step) * step;  // no float noise from adding steps
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v == 0 ? 0.0 : v);
  return buf;
}

void DrawAxes(Canvas& c, LabelPlacer& labels, const Frame& f, const AxisStyle& a) {
  const Box& b = f.area;
  const int nx = static_cast<int>(std::round((f.x1 - f.x0) / a.xStep));
  const int ny = static_cast<int>(std::round((f.y1 - f.y0) / a.yStep));
  // The left edge need not be a multiple of the step: from 2023 to 2047 by 10, ticks stand at 2030
  // and 2040, and 2050 ends the loop.
  const double firstX = std::ceil(f.x0 / a.xStep - 1e-9) * a.xStep;
  for (int i = 0; i <= nx + 1; ++i) {
    const double v = firstX + i * a.xStep;
    if (v > f.x1 + 1e-9) break;
    const double x = f.At(v, f.y0).x;
    c.Lines({{x, b.y0}, {x, b.y1}}, {kGridGrey, 1}, Role::Grid);
    c.Lines({{x, b.y1}, {x, b.y1 + 8}}, {kInk, 2}, Role::Tick);
    const std::string t = TickText(v, a.xStep);
    const Point s = c.TextSize(t, a.size);
    labels.Fixed({x - s.x / 2, b.y1 + 12}, t, a.size, kInk, Role::TickLabel);
  }
  // Unlike the x ticks, these count from y0 itself, so the top edge gets a tick only if the range
  // is a whole number of steps.
  for (int i = 0; i <= ny; ++i) {
    const double v = f.y0 + i * a.yStep;
    const double y = f.At(f.x0, v).y;
    c.Lines({{b.x0, y}, {b.x1, y}}, {kGridGrey, 1}, Role::Grid);
    c.Lines({{b.x0 - 8, y}, {b.x0, y}}, {kInk, 2}, Role::Tick);
    const std::string t = TickText(v, a.yStep);
    const Point s = c.TextSize(t, a.size);
    labels.Fixed({b.x0 - 12 - s.x, y - s.y / 2}, t, a.size, kInk, Role::TickLabel);
  }
  c.Lines({{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}, {b.x0, b.y0}}, {kInk, 2},
          Role::Frame);
  const double title = a.size * 1.1;
  const Point xs = c.TextSize(a.xTitle, title), ys = c.TextSize(a.yTitle, title);
  labels.Fixed({(b.x0 + b.x1) / 2 - xs.x / 2, b.y1 + 16 + a.size * 1.3}, a.xTitle, title, kInk,
               Role::AxisTitle);
  // The vertical title's box: its text height across, its length down.
  double widest = 0;
  for (int i = 0; i <= ny; ++i)
    widest = std::max(widest, c.TextSize(TickText(f.y0 + i * a.yStep, a.yStep), a.size).x);
  labels.Fixed({b.x0 - 20 - widest - ys.y, (b.y0 + b.y1) / 2 - ys.x / 2}, a.yTitle, title, kInk,
               Role::AxisTitle, true);
}

}  // namespace vando
