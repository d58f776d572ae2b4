// Text placed where it covers no other text nor what it was told to keep
// clear (markers, the legend).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "charts/canvas.h"

namespace vando {

class LabelPlacer {
 public:
  explicit LabelPlacer(Canvas& c) : c_(c) {}
  void Block(const Box& b) { taken_.push_back(b); }
  // Draws the text at the first top-left corner of `corners` whose box lies
  // inside `bounds` and clear of everything placed or blocked; false when
  // none is free. `backed` puts a white box behind it (a label on a line).
  bool Place(const std::vector<Point>& corners, std::string_view text, double size, Colour colour,
             Role role, const Box& bounds, bool backed = false);
  // The box of the first corner that Place would take for a text of
  // `size`, without drawing it.
  std::optional<Box> Find(const std::vector<Point>& corners, Point size, const Box& bounds) const;
  // Draws a text where it must stand, and keeps it clear of later labels.
  void Fixed(Point corner, std::string_view text, double size, Colour colour, Role role,
             bool vertical = false);

 private:
  Canvas& c_;
  std::vector<Box> taken_;
};

// Top-left corners that put a text of `size` (width, height) beside the
// point `at`, `gap` pixels away: right, above, left, below, then the corners.
std::vector<Point> Around(Point at, Point size, double gap);
// The corner that centres a text of `size` on `at`.
Point Centred(Point at, Point size);

}  // namespace vando
