// The one small interface the charts draw through: lines, filled shapes,
// markers and text on a page of pixels. The SVG canvas writes the page
// with real text, the cairo back end paints the PNG; a recording canvas
// lets the tests check the geometry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vando {

constexpr int kChartWidth = 1600, kChartHeight = 1000;  // pixels of a chart's page

struct Colour {
  double r = 0, g = 0, b = 0;  // 0..1
};

struct Point {
  double x = 0, y = 0;  // pixels, y downwards
};

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // left, top, right, bottom
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool Contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  bool Holds(const Box& o) const { return o.x0 >= x0 && o.x1 <= x1 && o.y0 >= y0 && o.y1 <= y1; }
};

struct Pen {
  Colour colour;
  double width = 2;  // pixels
  bool dashed = false;
};

// What a drawing call draws, for the tests' reading of a recording.
enum class Role {
  Frame, Grid, Tick, TickLabel, AxisTitle, Title, GuideLine, GuideLabel, DiameterLine,
  DiameterLabel, PercentLine, PercentLabel, Course, CourseMarker, CourseLabel, Thinning,
  Removal, CutMark, Legend, Harvest, DensityLine, DensityLabel, PointNumber
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  // The plotting area and the data ranges it shows (left to right, bottom
  // to top); drawing is clipped to it until EndPlot.
  virtual void BeginPlot(const Box& area, double x0, double x1, double y0, double y1) = 0;
  virtual void EndPlot() = 0;
  virtual void Lines(const std::vector<Point>& points, const Pen& pen, Role role) = 0;
  virtual void Fill(const std::vector<Point>& polygon, Colour colour, Role role) = 0;
  virtual void Marker(Point at, double radius, Colour colour, bool filled, Role role) = 0;
  // Text whose box has its top-left corner at `at`; a vertical text reads
  // upwards and its box is turned with it.
  virtual void Text(Point at, std::string_view text, double size, Colour colour, Role role,
                    bool vertical = false) = 0;
  // Width and height of a text's box at `size` pixels.
  virtual Point TextSize(std::string_view text, double size) = 0;
};

// Keeps every call, for the tests; text sizes come from the real fonts.
class RecordingCanvas : public Canvas {
 public:
  struct Call {
    enum Kind { Plot, Lines, Fill, Marker, Text } kind = Plot;
    Role role = Role::Frame;
    std::vector<Point> points;  // a marker's or text's position first
    Box box;                    // a text's box or a plot's area
    std::string text;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // a plot's data ranges
    bool dashed = false;
  };
  std::vector<Call> calls;

  void BeginPlot(const Box& area, double x0, double x1, double y0, double y1) override;
  void EndPlot() override {}
  void Lines(const std::vector<Point>& points, const Pen& pen, Role role) override;
  void Fill(const std::vector<Point>& polygon, Colour colour, Role role) override;
  void Marker(Point at, double radius, Colour colour, bool filled, Role role) override;
  void Text(Point at, std::string_view text, double size, Colour colour, Role role,
            bool vertical) override;
  Point TextSize(std::string_view text, double size) override;
};

}  // namespace vando
