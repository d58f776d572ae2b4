/*
 * Builds one SVG document as a growing string. The constructor writes the opening tag and a white
 * background, the drawing calls append elements in painting order, and Finish returns a copy of
 * the string with the closing tag. BeginPlot opens a clipped group that EndPlot has to close
 * before Finish, or the tags do not nest. Coordinates go through Num and colours through Hex, so
 * that equal input gives equal text.
 */
#include "charts/svg_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/cairo_backend.h"
#include "text/escape.h"

namespace vando {
namespace {

// Pixels to a hundredth, without trailing zeros: short and the same every time.
std::string Num(double v) {
  char buf[32];
  // Values that would round to nothing are made a plain 0 first: -0.001 would print as "-0.00" and
  // end up as "-0".
  std::snprintf(buf, sizeof buf, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
  std::string s = buf;
  // Two decimals are printed, so the zeros stripped stand after the point: 100 goes "100.00",
  // "100.", "100", and 2.5 goes "2.50", "2.5".
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string Hex(Colour c) {
  // The clamp holds each part to two hex digits, which buf needs: "#", six digits and the end mark
  // fill its 8 bytes. 0.5 gives 127.5, rounded to 128, "80".
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

std::string PointList(const std::vector<Point>& pts) {
  std::string s;
  for (const Point& p : pts) s += (s.empty() ? "" : " ") + Num(p.x) + "," + Num(p.y);
  return s;
}

}  // namespace

std::string_view RoleClass(Role r) {
  // The value of the Role is the index, so these names must keep the order of the enum. A value
  // past the end gets "other".
  static constexpr std::string_view kNames[] = {
      "frame", "grid", "tick", "tick-label", "axis-title", "title", "guide-line", "guide-label",
      "diameter-line", "diameter-label", "percent-line", "percent-label", "course",
      "course-marker", "course-label", "thinning", "removal", "cut-mark", "legend", "harvest",
      "density-line", "density-label", "point-number"};
  const auto i = static_cast<std::size_t>(r);
  return i < std::size(kNames) ? kNames[i] : "other";
}

SvgCanvas::SvgCanvas() {
  const std::string w = std::to_string(kChartWidth), h = std::to_string(kChartHeight);
  out_ = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "px\" height=\"" + h +
         "px\" viewBox=\"0 0 " + w + " " + h + "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n" +
         "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
}

std::string SvgCanvas::Finish() { return out_ + "</svg>\n"; }

// The axis ranges are not used, as points arrive already in pixels; only the box is needed for the
// clip.
void SvgCanvas::BeginPlot(const Box& a, double, double, double, double) {
  // Each plot needs an id of its own, since url(#...) finds its clip path by it: the first is
  // "plot1", the next "plot2".
  const std::string id = "plot" + std::to_string(++clips_);
  out_ += "<clipPath id=\"" + id + "\"><rect x=\"" + Num(a.x0) + "\" y=\"" + Num(a.y0) +
          "\" width=\"" + Num(a.x1 - a.x0) + "\" height=\"" + Num(a.y1 - a.y0) + "\"/></clipPath>\n" +
          "<g clip-path=\"url(#" + id + ")\">\n";
}

void SvgCanvas::EndPlot() { out_ += "</g>\n"; }

void SvgCanvas::Lines(const std::vector<Point>& pts, const Pen& pen, Role role) {
  if (pts.size() < 2) return;
  out_ += "<polyline class=\"" + std::string(RoleClass(role)) + "\" points=\"" + PointList(pts) +
          "\" fill=\"none\" stroke=\"" + Hex(pen.colour) + "\" stroke-width=\"" + Num(pen.width) +
          "\" stroke-linejoin=\"round\"";
  // cairo's dashes of the same pen.
  if (pen.dashed) out_ += " stroke-dasharray=\"" + Num(3 * pen.width + 4) + " " + Num(2 * pen.width + 3) + "\"";
  out_ += "/>\n";
}

void SvgCanvas::Fill(const std::vector<Point>& pts, Colour c, Role role) {
  if (pts.size() < 3) return;
  out_ += "<polygon class=\"" + std::string(RoleClass(role)) + "\" points=\"" + PointList(pts) +
          "\" fill=\"" + Hex(c) + "\"/>\n";
}

void SvgCanvas::Marker(Point at, double radius, Colour c, bool filled, Role role) {
  out_ += "<circle class=\"" + std::string(RoleClass(role)) + "\" cx=\"" + Num(at.x) + "\" cy=\"" +
          Num(at.y) + "\" r=\"" + Num(radius) + "\" fill=\"" + (filled ? Hex(c) : "#ffffff") + "\"";
  // The hollow marker is filled white above, so that a line drawn earlier does not show through
  // it; the colour goes into its rim.
  if (!filled) out_ += " stroke=\"" + Hex(c) + "\" stroke-width=\"2.5\"";
  out_ += "/>\n";
}

void SvgCanvas::Text(Point at, std::string_view text, double size, Colour c, Role role,
                     bool vertical) {
  const Point box = TextSize(text, size);
  const double ascent = TextAscent(size);
  out_ += "<text class=\"" + std::string(RoleClass(role)) + "\" ";
  // As cairo draws it: the baseline an ascent below the box's top, a
  // vertical text turned about its box's bottom-left corner.
  if (vertical) {
    // Turned by -90 degrees the text runs upwards, so its start is moved down by its width: text
    // 60 wide at y 100 starts at 160 and ends at 100. The ascent, given as y, becomes a shift to
    // the right.
    out_ += "transform=\"translate(" + Num(at.x) + "," + Num(at.y + box.x) + ") rotate(-90)\" x=\"0\" y=\"" +
            Num(ascent) + "\"";
  } else {
    out_ += "x=\"" + Num(at.x) + "\" y=\"" + Num(at.y + ascent) + "\"";
  }
  out_ += " font-size=\"" + Num(size) + "\" textLength=\"" + Num(box.x) +
          "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + Hex(c) + "\">" + XmlEscape(text) + "</text>\n";
}

Point SvgCanvas::TextSize(std::string_view text, double size) { return MeasureText(text, size); }

std::string ChartSvg(const std::function<void(Canvas&)>& draw) {
  SvgCanvas c;
  draw(c);
  return c.Finish();
}

}  // namespace vando
