// A plotting area with its data ranges, its grid, ticks and axis titles.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "charts/canvas.h"
#include "charts/labels.h"

namespace vando {

struct Frame {
  Box area;              // pixels
  double x0, x1, y0, y1; // data: left to right, bottom to top
  Point At(double x, double y) const {
    return {area.x0 + (x - x0) / (x1 - x0) * (area.x1 - area.x0),
            area.y1 - (y - y0) / (y1 - y0) * (area.y1 - area.y0)};
  }
};

// A tick step of 1, 2 or 5 times a power of ten giving about `ticks` steps.
double NiceStep(double range, int ticks);
// The top of an axis: `v` rounded up to a whole number of steps.
double StepCeiling(double v, double step);
// A tick's number with the decimals its step needs and no more.
std::string TickText(double value, double step);

struct AxisStyle {
  double xStep, yStep;
  std::string xTitle, yTitle;
  double size = 20;  // pixels, tick labels; titles a little larger
};

// Grid, frame, ticks with their numbers and the axis titles.
void DrawAxes(Canvas& c, LabelPlacer& labels, const Frame& f, const AxisStyle& a);

// Ticks at positions in the frame's own units (a logarithm, on a
// logarithmic axis), each with its text.
using Ticks = std::vector<std::pair<double, std::string>>;
// The linear ticks of DrawAxes: every step from the axis' start.
Ticks LinearTicks(double from, double to, double step);
void DrawTicks(Canvas& c, LabelPlacer& labels, const Frame& f, const Ticks& x, const Ticks& y,
               const AxisStyle& a);
// Pixels left of a plotting area that its y tick labels and vertical title
// take, so that a chart moves its area right to hold wide numbers.
double YAxisRoom(Canvas& c, const Ticks& y, const AxisStyle& a);
// The chart's title: "PROPERTY, stand STAND: what", or "Stand STAND: what"
// when the tree list names no property.
std::string ChartTitle(const std::string& property, const std::string& stand, const std::string& what);

inline constexpr Colour kInk{0.1, 0.1, 0.1};
inline constexpr Colour kGridGrey{0.88, 0.88, 0.88};

}  // namespace vando
