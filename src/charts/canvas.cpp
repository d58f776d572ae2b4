/*
 * Records each drawing call as one entry appended to `calls`, so the order of entries is the order
 * of drawing. Colours, pen widths and a marker's filling are dropped; boxes are worked out from
 * the arguments.
 */
#include "charts/canvas.h"

#include "charts/cairo_backend.h"

namespace vando {
namespace {

RecordingCanvas::Call Make(RecordingCanvas::Call::Kind kind, Role role, std::vector<Point> points) {
  RecordingCanvas::Call c;
  c.kind = kind;
  c.role = role;
  c.points = std::move(points);
  return c;
}

}  // namespace

void RecordingCanvas::BeginPlot(const Box& area, double x0, double x1, double y0, double y1) {
  Call c;
  c.kind = Call::Plot;
  c.box = area;
  c.x0 = x0, c.x1 = x1, c.y0 = y0, c.y1 = y1;
  calls.push_back(c);
}

void RecordingCanvas::Lines(const std::vector<Point>& points, const Pen& pen, Role role) {
  Call c = Make(Call::Lines, role, points);
  c.dashed = pen.dashed;
  calls.push_back(c);
}

void RecordingCanvas::Fill(const std::vector<Point>& polygon, Colour, Role role) {
  calls.push_back(Make(Call::Fill, role, polygon));
}

void RecordingCanvas::Marker(Point at, double radius, Colour, bool, Role role) {
  Call c = Make(Call::Marker, role, {at});
  // The square around the circle: radius 6 at (100, 50) gives 94, 44, 106, 56.
  c.box = {at.x - radius, at.y - radius, at.x + radius, at.y + radius};
  calls.push_back(c);
}

void RecordingCanvas::Text(Point at, std::string_view text, double size, Colour, Role role,
                           bool vertical) {
  const Point s = TextSize(text, size);
  Call c = Make(Call::Text, role, {at});
  // A vertical text swaps width and height: 80 by 20 at (10, 10) ends at (30, 90), not (90, 30).
  c.box = vertical ? Box{at.x, at.y, at.x + s.y, at.y + s.x} : Box{at.x, at.y, at.x + s.x, at.y + s.y};
  c.text = text;
  calls.push_back(c);
}

Point RecordingCanvas::TextSize(std::string_view text, double size) {
  return MeasureText(text, size);
}

}  // namespace vando
