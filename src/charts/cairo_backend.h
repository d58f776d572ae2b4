// The charts' one back end: cairo, in a module loaded on the first chart,
// writing each chart as an SVG and a PNG of the same page, text in DejaVu Sans.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "charts/canvas.h"

namespace vando {

// Width and height of a text's box at `size` pixels, in DejaVu Sans.
Point MeasureText(std::string_view text, double size);

// Draws the page twice, into STEM.svg and STEM.png in `folder`; when
// either exists, STEM-2, STEM-3, ... so no earlier chart is replaced. The
// two names written, or none (and `error` says why).
std::vector<std::string> WriteChartFiles(const std::function<void(Canvas&)>& draw,
                                         const std::filesystem::path& folder,
                                         const std::string& stem, std::string& error);

}  // namespace vando
