#include "charts/cairo_backend.h"

#include <dlfcn.h>

#include <array>
#include <cstdio>

#include "charts/cairo_api.h"
#include "stand/new_files.h"

namespace vando {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModule = "vando-cairo.so";

struct Loaded {
  const CairoApi* api = nullptr;
  std::string error;  // why it could not be loaded
};

// Beside the program (a build folder), where an install puts it, then the
// build folder this library was made in.
std::vector<fs::path> ModulePlaces() {
  std::vector<fs::path> places;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    places.push_back(exe.parent_path() / kModule);
    places.push_back(exe.parent_path().parent_path() / "lib" / "vando" / kModule);
  }
  places.push_back(fs::path(VANDO_MODULE_DIR) / kModule);
  return places;
}

Loaded Load() {
  Loaded l;
  std::error_code ec;
  for (const fs::path& place : ModulePlaces()) {
    if (!fs::is_regular_file(place, ec)) continue;
    void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      l.error = why ? why : "it cannot be loaded";
      return l;
    }
    auto entry = reinterpret_cast<const CairoApi* (*)()>(dlsym(handle, "vando_cairo_api"));
    const CairoApi* api = entry ? entry() : nullptr;
    if (!api || api->version != kCairoApiVersion) {
      l.error = place.string() + " is not the charts module of this program";
      return l;
    }
    l.api = api;  // kept loaded for the rest of the run
    return l;
  }
  l.error = std::string("the charts module ") + kModule + " is not installed beside the program";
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

}  // namespace

Point MeasureText(std::string_view text, double size) {
  const CairoApi* api = Module().api;
  // Without the module no chart is written; a rough DejaVu Sans box keeps
  // the layout going.
  if (!api) return {0.6 * size * static_cast<double>(text.size()), 1.17 * size};
  Point p;
  api->measure(text.data(), text.size(), size, &p.x, &p.y);
  return p;
}

std::vector<std::string> WriteChartFiles(const std::function<void(Canvas&)>& draw,
                                         const std::filesystem::path& folder,
                                         const std::string& stem, std::string& error) {
  const Loaded& m = Module();
  if (!m.api) {
    error = "the charts cannot be drawn: " + m.error;
    return {};
  }
  const NewFiles made = CreateNewFiles(folder, stem, {".svg", ".png"}, error);
  if (made.base.empty()) return {};
  const std::string& base = made.base;
  DrawCall call{&draw};
  bool ok = m.api->render(made.files[0], 1, CallDraw, &call) == 1 &&
            m.api->render(made.files[1], 0, CallDraw, &call) == 1;
  ok = std::fclose(made.files[0]) == 0 && ok;
  ok = std::fclose(made.files[1]) == 0 && ok;
  if (ok) return {base + ".svg", base + ".png"};
  error = base + ": the chart could not be written";
  std::filesystem::remove(folder / (base + ".svg"));
  std::filesystem::remove(folder / (base + ".png"));
  return {};
}

}  // namespace vando

// fontconfig, under cairo's text, keeps its font configuration until the
// process ends, by design: the leak checker of a sanitized build is told
// so, and still reports every other leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
