// The charts' cairo back end, a module of its own: a run that draws no
// chart never loads cairo and the libraries under it. It measures text
// and paints the PNG; the SVG is the SVG canvas's.
#include "charts/cairo_api.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>


namespace vando {
namespace {

constexpr const char* kFont = "DejaVu Sans";

void UseFont(cairo_t* cr, double size) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// The width is the advance, so spaces count, and the height depends on the font alone, not on the
// letters. The text is copied because cairo needs a terminating zero, which a view may lack. The
// font stays selected on the context afterwards.
Point Measure(cairo_t* cr, std::string_view text, double size) {
  UseFont(cr, size);
  const std::string s(text);
  cairo_text_extents_t te;
  cairo_font_extents_t fe;
  cairo_text_extents(cr, s.c_str(), &te);
  cairo_font_extents(cr, &fe);
  return {te.x_advance, fe.ascent + fe.descent};
}

// Paints on a context that it borrows from Page and does not destroy. Roles are ignored, as they
// leave no trace in a picture.
class CairoCanvas : public Canvas {
 public:
  explicit CairoCanvas(cairo_t* cr) : cr_(cr) {}

  // The clip lasts until EndPlot restores the saved state, so the two must be called in pairs.
  void BeginPlot(const Box& a, double, double, double, double) override {
    cairo_save(cr_);
    cairo_rectangle(cr_, a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
    cairo_clip(cr_);
  }
  void EndPlot() override { cairo_restore(cr_); }

  void Lines(const std::vector<Point>& pts, const Pen& pen, Role) override {
    if (pts.size() < 2) return;
    Path(pts);
    cairo_set_source_rgb(cr_, pen.colour.r, pen.colour.g, pen.colour.b);
    cairo_set_line_width(cr_, pen.width);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    // A pen 2 wide gives dashes of 10 with gaps of 7; a count of 0 below means a solid line.
    const double dash[] = {3 * pen.width + 4, 2 * pen.width + 3};
    cairo_set_dash(cr_, dash, pen.dashed ? 2 : 0, 0);
    cairo_stroke(cr_);
    // Marker sets no dash of its own, so a pattern left here would break up its outline.
    cairo_set_dash(cr_, nullptr, 0, 0);
  }

  void Fill(const std::vector<Point>& pts, Colour c, Role) override {
    if (pts.size() < 3) return;
    Path(pts);
    cairo_close_path(cr_);
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    cairo_fill(cr_);
  }

  void Marker(Point at, double radius, Colour c, bool filled, Role) override {
    // Without a new path, cairo_arc would join the circle to the current point, such as the one
    // left by a text.
    cairo_new_path(cr_);
    cairo_arc(cr_, at.x, at.y, radius, 0, 2 * M_PI);
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    if (filled) {
      cairo_fill(cr_);
      return;
    }
    // A hollow marker is first filled white to hide the lines under it; the path is kept for the
    // outline.
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_fill_preserve(cr_);
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    cairo_set_line_width(cr_, 2.5);
    cairo_stroke(cr_);
  }

  void Text(Point at, std::string_view text, double size, Colour c, Role,
            bool vertical) override {
    // Also selects the font that the extents and the drawing below rely on.
    const Point box = Measure(cr_, text, size);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    const std::string s(text);
    cairo_save(cr_);
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    if (vertical) {
      // `at` is the top left of the box, but the text starts at its bottom and reads upward: 80
      // long at y 50, it runs from 130 up to 50. After the turn, the ascent counts to the right.
      cairo_translate(cr_, at.x, at.y + box.x);
      cairo_rotate(cr_, -M_PI / 2);
      cairo_move_to(cr_, 0, fe.ascent);
    } else {
      cairo_move_to(cr_, at.x, at.y + fe.ascent);
    }
    cairo_show_text(cr_, s.c_str());
    cairo_restore(cr_);
  }

  Point TextSize(std::string_view text, double size) override { return Measure(cr_, text, size); }

 private:
  // Needs at least one point; both callers return early on fewer than two or three.
  void Path(const std::vector<Point>& pts) {
    cairo_new_path(cr_);
    cairo_move_to(cr_, pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr_, pts[i].x, pts[i].y);
  }
  cairo_t* cr_;
};

// A short write becomes an error, which makes Render return 0.
cairo_status_t ToFile(void* file, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(file)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

void Page(cairo_surface_t* surface, ChartDraw draw, void* context) {
  cairo_t* cr = cairo_create(surface);
  // A new RGB24 surface is black, so the page is painted white before the chart is drawn.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  CairoCanvas canvas(cr);
  draw(canvas, context);
  cairo_destroy(cr);
}

void MeasureWith(const char* text, std::size_t length, double size, double* width,
                 double* height, double* ascent) {
  // Text extents need a context but no page, so one pixel is enough.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  const Point p = Measure(cr, std::string_view(text, length), size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  *ascent = fe.ascent;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  *width = p.x;
  *height = p.y;
}

int Render(std::FILE* file, ChartDraw draw, void* context) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kChartWidth, kChartHeight);
  Page(s, draw, context);
  // A surface that could not be created carries its error along, so this one check covers that
  // case too. The file stays open for the caller to close.
  const bool ok = cairo_surface_write_to_png_stream(s, ToFile, file) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok ? 1 : 0;
}

// Filled by position, so the order must follow the fields of CairoApi.
const CairoApi kApi = {kCairoApiVersion, MeasureWith, Render};

}  // namespace
}  // namespace vando

extern "C" const vando::CairoApi* vando_cairo_api() { return &vando::kApi; }
