/*
 * Finds room for text on a canvas by keeping a list of the boxes already in use. Placed, fixed and
 * blocked boxes all join that list, and the search refuses whatever overlaps one, so the order of
 * calls decides which label gets a contested spot.
 */
#include "charts/labels.h"

namespace vando {

// The order of `corners` is the order of preference, as the first that fits wins.
std::optional<Box> LabelPlacer::Find(const std::vector<Point>& corners, Point s, const Box& bounds) const {
  for (Point at : corners) {
    const Box b{at.x, at.y, at.x + s.x, at.y + s.y};
    if (!bounds.Holds(b)) continue;
    bool clear = true;
    for (const Box& t : taken_) clear = clear && !t.Overlaps(b);
    if (clear) return b;
  }
  return std::nullopt;
}

bool LabelPlacer::Place(const std::vector<Point>& corners, std::string_view text, double size,
                        Colour colour, Role role, const Box& bounds, bool backed) {
  const Point s = c_.TextSize(text, size);
  if (const std::optional<Box> found = Find(corners, s, bounds)) {
    const Box& b = *found;
    const Point at{b.x0, b.y0};
    // Filled before the text, which it would otherwise cover.
    if (backed)
      c_.Fill({{b.x0 - 2, b.y0}, {b.x1 + 2, b.y0}, {b.x1 + 2, b.y1}, {b.x0 - 2, b.y1}},
              {1, 1, 1}, role);
    c_.Text(at, text, size, colour, role);
    taken_.push_back(b);
    return true;
  }
  return false;
}

// Draws without looking for overlaps, so fixed texts belong before the searched ones.
void LabelPlacer::Fixed(Point at, std::string_view text, double size, Colour colour, Role role,
                        bool vertical) {
  const Point s = c_.TextSize(text, size);
  c_.Text(at, text, size, colour, role, vertical);
  // Vertical text swaps its sides: 100 by 20 takes a box 20 wide and 100 high.
  taken_.push_back(vertical ? Box{at.x, at.y, at.x + s.y, at.y + s.x}
                            : Box{at.x, at.y, at.x + s.x, at.y + s.y});
}

std::vector<Point> Around(Point at, Point s, double gap) {
  const double w = s.x, h = s.y;
  // For a point at (100, 100), a text of 40 by 20 and a gap of 11, the first corner is (111, 90).
  // The last two try right and above again at twice the gap.
  return {{at.x + gap, at.y - h / 2},     {at.x - w / 2, at.y - gap - h},
          {at.x - gap - w, at.y - h / 2}, {at.x - w / 2, at.y + gap},
          {at.x + gap, at.y - gap - h},   {at.x - gap - w, at.y - gap - h},
          {at.x + gap, at.y + gap},       {at.x - gap - w, at.y + gap},
          {at.x + 2 * gap, at.y - h / 2}, {at.x - w / 2, at.y - 2 * gap - h}};
}

Point Centred(Point at, Point s) { return {at.x - s.x / 2, at.y - s.y / 2}; }

}  // namespace vando
