// The charts' SVG back end: every drawing call as an SVG element, text as
// real <text> (searchable, selectable, small), with no cairo in the
// drawing. Text is laid out by the boxes cairo measures in DejaVu Sans,
// and each text element is held to its measured width (textLength), so
// the page's geometry is the cairo drawing's whatever font a browser has.
// The same page gives the same bytes every time.
#pragma once

#include <functional>
#include <string>

#include "charts/canvas.h"

namespace vando {

class SvgCanvas : public Canvas {
 public:
  SvgCanvas();
  // The whole document, once the page is drawn.
  std::string Finish();

  void BeginPlot(const Box& area, double x0, double x1, double y0, double y1) override;
  void EndPlot() override;
  void Lines(const std::vector<Point>& points, const Pen& pen, Role role) override;
  void Fill(const std::vector<Point>& polygon, Colour colour, Role role) override;
  void Marker(Point at, double radius, Colour colour, bool filled, Role role) override;
  void Text(Point at, std::string_view text, double size, Colour colour, Role role,
            bool vertical) override;
  Point TextSize(std::string_view text, double size) override;

 private:
  std::string out_;
  int clips_ = 0;
};

// The class attribute of a role's elements ("course-label").
std::string_view RoleClass(Role r);
// A page drawn into an SVG document.
std::string ChartSvg(const std::function<void(Canvas&)>& draw);

}  // namespace vando
