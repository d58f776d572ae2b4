// What the cairo module of the charts offers the program, which loads it
// on the first chart: plain functions and the canvas interface, nothing
// that throws across the boundary.
#pragma once

#include <cstddef>
#include <cstdio>

#include "charts/canvas.h"

namespace vando {

// Draws one page on the canvas; `context` is the caller's.
using ChartDraw = void (*)(Canvas& canvas, void* context);

constexpr int kCairoApiVersion = 2;

struct CairoApi {
  int version;  // kCairoApiVersion of the module's build
  // Width and height of a text's box at `size` pixels, in DejaVu Sans, and
  // the font's ascent (the baseline's depth below the box's top).
  void (*measure)(const char* text, std::size_t length, double size, double* width, double* height,
                  double* ascent);
  // The page into `file` as PNG; 1 when written whole.
  int (*render)(std::FILE* file, ChartDraw draw, void* context);
};

}  // namespace vando

// The module's one entry, found by name when it is loaded.
extern "C" const vando::CairoApi* vando_cairo_api();
