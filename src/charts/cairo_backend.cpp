#include "charts/cairo_backend.h"

#include <cstdio>
#include <cstdlib>

#include "charts/cairo_api.h"
#include "charts/svg_canvas.h"
#include "stand/modules.h"
#include "stand/new_files.h"

namespace vando {
namespace {

struct Loaded {
  const CairoApi* api = nullptr;
  std::string error;  // why it could not be loaded
};

Loaded Load() {
  Loaded l;
  auto entry = reinterpret_cast<const CairoApi* (*)()>(ModuleEntry("vando-cairo.so", "vando_cairo_api", l.error));
  const CairoApi* api = entry ? entry() : nullptr;
  if (entry && (!api || api->version != kCairoApiVersion))
    l.error = "vando-cairo.so is not the charts module of this program";
  else
    l.api = api;
  if (l.api) l.error.clear();
  return l;
}

// Loaded once, on the first chart, by whichever thread asks first.
const Loaded& Module() {
  static const Loaded loaded = Load();
  return loaded;
}

struct DrawCall {
  const std::function<void(Canvas&)>* draw;
};

void CallDraw(Canvas& canvas, void* context) {
  // Nothing may unwind through the module's frames.
  try {
    (*static_cast<DrawCall*>(context)->draw)(canvas);
  } catch (...) {
  }
}

bool RenderPng(const CairoApi* api, std::FILE* file, const std::function<void(Canvas&)>& draw) {
  DrawCall call{&draw};
  return api->render(file, CallDraw, &call) == 1;
}

}  // namespace

Point MeasureText(std::string_view text, double size) {
  const CairoApi* api = Module().api;
  // Without the module no chart is written; a rough DejaVu Sans box keeps
  // the layout going.
  if (!api) return {0.6 * size * static_cast<double>(text.size()), 1.17 * size};
  Point p;
  double ascent;
  api->measure(text.data(), text.size(), size, &p.x, &p.y, &ascent);
  return p;
}

double TextAscent(double size) {
  const CairoApi* api = Module().api;
  if (!api) return 0.93 * size;
  double w, h, ascent;
  api->measure("", 0, size, &w, &h, &ascent);
  return ascent;
}

std::vector<std::string> WriteChartFiles(const std::function<void(Canvas&)>& draw,
                                         const std::filesystem::path& folder,
                                         const std::string& stem, std::string& error) {
  std::string svg = ChartSvg(draw);
  std::string png = ChartPng(draw, error);
  if (png.empty()) return {};
  const NewFilesWritten made = WriteNewFiles(folder, stem, {{".svg", std::move(svg)}, {".png", std::move(png)}});
  if (made.base.empty()) {
    error = made.Why();
    return {};
  }
  return {made.base + ".svg", made.base + ".png"};
}

std::string ChartPng(const std::function<void(Canvas&)>& draw, std::string& error) {
  const Loaded& m = Module();
  if (!m.api) {
    error = "the charts cannot be drawn: " + m.error;
    return {};
  }
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  if (!f) {
    error = "no memory for the picture";
    return {};
  }
  const bool ok = RenderPng(m.api, f, draw);
  std::fclose(f);
  std::string png = ok ? std::string(buf, size) : std::string();
  std::free(buf);
  if (!ok) error = "the picture could not be drawn";
  return png;
}

}  // namespace vando

// fontconfig, under cairo's text, keeps its font configuration until the
// process ends, by design: the leak checker of a sanitized build is told
// so, and still reports every other leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
