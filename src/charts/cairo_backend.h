// The charts' files and pictures: the SVG from the SVG canvas, the PNG
// from cairo, in a module loaded on the first chart, text in DejaVu Sans.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "charts/canvas.h"

namespace vando {

// Width and height of a text's box at `size` pixels, in DejaVu Sans.
Point MeasureText(std::string_view text, double size);
// The font's ascent at `size` pixels: the baseline's depth below a box's top.
double TextAscent(double size);

// Draws the page twice, into STEM.svg and STEM.png in `folder`; when
// either exists, STEM-2, STEM-3, ... so no earlier chart is replaced. The
// two names written, or none (and `error` says why: the file and the
// system's reason).
std::vector<std::string> WriteChartFiles(const std::function<void(Canvas&)>& draw,
                                         const std::filesystem::path& folder,
                                         const std::string& stem, std::string& error);
// The page as PNG bytes; empty, and `error` says why, when it cannot be drawn.
std::string ChartPng(const std::function<void(Canvas&)>& draw, std::string& error);

}  // namespace vando
