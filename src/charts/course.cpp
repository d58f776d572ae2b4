/*
 * Turns a stand's rows into the points of a course, draws them and names them. The CoursePoints
 * from StandingPoints feeds both the drawing and the naming, which map a row to the page through
 * the caller's `at`. DrawCourse has to run before NamePoints, because it blocks the markers' boxes
 * in the shared LabelPlacer and the names are then fitted round them.
 */
#include "charts/course.h"

#include <algorithm>
#include <cmath>

#include "charts/axes.h"

namespace vando {

// The result points into s.rows, so the stand must outlive it and its rows must not move
// meanwhile.
CoursePoints StandingPoints(const StandCourse& s) {
  CoursePoints p;
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    const CourseRow& r = s.rows[i];
    if (r.TPA > 0 && r.BA > 0) {
      p.rows.push_back(&r);
    } else if (r.afterCut && !p.rows.empty() && p.rows.back()->year == r.year) {
      // A cut to nothing has no place of its own, so it marks the last kept row, provided the year
      // is the same. With 1990 and 2000 kept, an empty row after a cut in 2000 sets harvest to 1.
      p.harvest = static_cast<int>(p.rows.size()) - 1;
    }
  }
  return p;
}

void Arrow(Canvas& c, Point from, Point to, Colour colour) {
  const double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
  // Both ends give up a marker's radius, so points nearer than 2 x 7 + 1 = 15 pixels get no arrow.
  // This also keeps a zero length out of the divisions below.
  if (len < 2 * kCourseMarker + 1) return;
  const double ux = dx / len, uy = dy / len;
  const Point tip{to.x - ux * kCourseMarker, to.y - uy * kCourseMarker};
  const Point base{tip.x - ux * 18, tip.y - uy * 18};
  c.Lines({{from.x + ux * kCourseMarker, from.y + uy * kCourseMarker}, base}, {colour, 3}, Role::Thinning);
  // (-uy, ux) is the unit vector square to the shaft; 8 pixels of it to either side make a head 16
  // wide and 18 long.
  c.Fill({tip, {base.x - uy * 8, base.y + ux * 8}, {base.x + uy * 8, base.y - ux * 8}}, colour,
         Role::Thinning);
}

void DrawCourse(Canvas& c, LabelPlacer& labels, const CoursePoints& pts,
                const std::function<Point(const CourseRow&)>& at) {
  for (std::size_t i = 1; i < pts.rows.size(); ++i) {
    const Point from = at(*pts.rows[i - 1]), to = at(*pts.rows[i]);
    if (pts.rows[i]->afterCut) {
      Arrow(c, from, to, kThinningRed);
    } else {
      c.Lines({from, to}, {kCourseBlue, 2.5}, Role::Course);
    }
  }
  // A second pass, so that the markers lie over the ends of the lines.
  for (std::size_t i = 0; i < pts.rows.size(); ++i) {
    const Point p = at(*pts.rows[i]);
    c.Marker(p, kCourseMarker, kCourseBlue, true, Role::CourseMarker);
    double r = kCourseMarker;
    if (static_cast<int>(i) == pts.harvest) {
      // The course ends here: a square round the last marker.
      r = kCourseMarker + 5;
      c.Lines({{p.x - r, p.y - r}, {p.x + r, p.y - r}, {p.x + r, p.y + r}, {p.x - r, p.y + r}, {p.x - r, p.y - r}},
              {kThinningRed, 3}, Role::Harvest);
    }
    // At a final harvest r has grown from 7 to 12, so the square is kept clear too.
    labels.Block({p.x - r, p.y - r, p.x + r, p.y + r});
  }
}

namespace {

std::string YearText(const CoursePoints& pts, std::size_t i) {
  std::string t = std::to_string(pts.rows[i]->year);
  if (static_cast<int>(i) == pts.harvest) t += ", final harvest";
  return t;
}

// Rings of places round a point, nearest first.
std::vector<Point> Rings(Point at, Point size) {
  std::vector<Point> v;
  for (double gap : {kCourseMarker + 3, 16.0, 28.0, 44.0, 64.0, 90.0, 120.0, 160.0}) {
    for (int k = 0; k < 16; ++k) {
      const double a = k * M_PI / 8;
      // Half the text's size is added to the gap, so at k = 0 its left edge stands exactly `gap`
      // right of the point. y grows downward, hence the minus: the places run counterclockwise
      // from the right.
      const Point centre{at.x + std::cos(a) * (gap + size.x / 2), at.y - std::sin(a) * (gap + size.y / 2)};
      v.push_back({centre.x - size.x / 2, centre.y - size.y / 2});
    }
  }
  return v;
}

void NumberLegend(LabelPlacer& labels, const CoursePoints& pts, const Box& at) {
  const std::size_t n = pts.rows.size();
  const double size = n <= 78 ? 13 : 11;
  const int columns = n <= 78 ? 3 : 4;
  labels.Fixed({at.x0, at.y0}, "Points by number", 15, kInk, Role::Legend);
  const double line = size + 4;
  // A box 450 pixels high at size 13 gives (450 - 24) / 17, cut to 25 rows. The least of 1 keeps
  // zero out of the division below.
  const std::size_t perColumn = std::max<std::size_t>(1, static_cast<std::size_t>((at.y1 - at.y0 - 24) / line));
  const double width = (at.x1 - at.x0) / columns;
  for (std::size_t i = 0; i < n; ++i) {
    // Columns fill from the top: with 25 rows, i = 27 goes to column 1, row 2.
    const std::size_t col = i / perColumn, row = i % perColumn;
    if (col >= static_cast<std::size_t>(columns)) break;
    std::string t = std::to_string(i + 1) + "  " + std::to_string(pts.rows[i]->year);
    if (pts.rows[i]->afterCut) t += "*";
    if (static_cast<int>(i) == pts.harvest) t += "h";
    labels.Fixed({at.x0 + col * width, at.y0 + 24 + row * line}, t, size, kCourseBlue, Role::Legend);
  }
  labels.Fixed({at.x0, at.y0 + 24 + perColumn * line + 4}, "* after a cut, h final harvest", 12, kInk,
               Role::Legend);
}

}  // namespace

void NamePoints(Canvas& c, LabelPlacer& labels, const CoursePoints& pts,
                const std::function<Point(const CourseRow&)>& at, const Box& inner, const Box& legend) {
  auto harvest = [&](std::size_t i) { return static_cast<int>(i) == pts.harvest; };
  auto beside = [&](std::size_t i, Point size) {
    return Around(at(*pts.rows[i]), size, kCourseMarker + 4 + (harvest(i) ? 5 : 0));
  };
  // A trial on a copy of the placer: only if every year finds room are
  // the years drawn.
  LabelPlacer trial = labels;
  // Stays true for a course without points, which then gets neither names nor a legend.
  bool all = true;
  for (std::size_t i = 0; i < pts.rows.size() && all; ++i) {
    const std::string t = YearText(pts, i);
    const auto box = trial.Find(beside(i, c.TextSize(t, 18)), c.TextSize(t, 18), inner);
    if (box) trial.Block(*box);
    all = box.has_value();
  }
  if (all) {
    for (std::size_t i = 0; i < pts.rows.size(); ++i) {
      const std::string t = YearText(pts, i);
      // Same texts, places and order as in the trial, so each year gets the box found there.
      labels.Place(beside(i, c.TextSize(t, 18)), t, 18, harvest(i) ? kThinningRed : kCourseBlue,
                   Role::CourseLabel, inner);
    }
    return;
  }
  for (std::size_t i = 0; i < pts.rows.size(); ++i) {
    const Point p = at(*pts.rows[i]);
    const std::string t = std::to_string(i + 1);
    const Point size = c.TextSize(t, 14);
    const auto box = labels.Find(Rings(p, size), size, inner);
    // The number comes from the index, so a point left without one does not shift the others.
    if (!box) continue;
    const Point centre{(box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2};
    // For a number 16 by 14 the limit is 10 + 16 = 26: the rings at 10 and 16 put it 18 and 24 to
    // the right, without a leader, the ring at 28 puts it at 36, with one.
    const double d = std::hypot(centre.x - p.x, centre.y - p.y);
    // A leader from the marker's edge when the number stands off.
    if (d > kCourseMarker + 3 + std::max(size.x, size.y))
      c.Lines({{p.x + (centre.x - p.x) / d * kCourseMarker, p.y + (centre.y - p.y) / d * kCourseMarker}, centre},
              {{0.5, 0.5, 0.6}, 1}, Role::PointNumber);
    // Drawn after the leader, so that the white backing covers the leader's end under the digits.
    labels.Place({{box->x0, box->y0}}, t, 14, kCourseBlue, Role::PointNumber, inner, true);
  }
  NumberLegend(labels, pts, legend);
}

}  // namespace vando
