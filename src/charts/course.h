// A stand's course drawn on a chart: its points joined in order, a
// thinning as an arrow, a final harvest as the course's end, and every
// point named: by its year beside it where every year finds room, else by
// a number beside it and a legend of the numbers' years.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "charts/charts.h"
#include "charts/labels.h"

namespace vando {

inline constexpr Colour kCourseBlue{0.1, 0.2, 0.6}, kThinningRed{0.8, 0.1, 0.1};
inline constexpr double kCourseMarker = 7;  // pixels, radius of a course marker

// The points a chart can place: the standing rows that hold trees. A cut
// that leaves none is the course's final harvest (`harvest`, its row
// before the cut, or -1).
struct CoursePoints {
  std::vector<const CourseRow*> rows;
  int harvest = -1;  // index into rows
};
CoursePoints StandingPoints(const StandCourse& s);

void Arrow(Canvas& c, Point from, Point to, Colour colour);

// Lines, arrows and markers inside the plotting area (between BeginPlot
// and EndPlot); each marker is kept clear of labels.
void DrawCourse(Canvas& c, LabelPlacer& labels, const CoursePoints& pts,
                const std::function<Point(const CourseRow&)>& at);
// After EndPlot: the names of the points inside `inner`; a legend of the
// numbers in `legend` when the years do not all find room.
void NamePoints(Canvas& c, LabelPlacer& labels, const CoursePoints& pts,
                const std::function<Point(const CourseRow&)>& at, const Box& inner, const Box& legend);

}  // namespace vando
