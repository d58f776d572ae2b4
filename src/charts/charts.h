// Charts drawn for people: for each stand a stocking chart (the stand's
// course on its guide), a density chart (Reineke's diagram) and a yield
// chart (trees, basal area, diameter and volumes over the years, with the
// cuts), each as SVG and PNG; and runs of a stand compared on one chart.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "charts/canvas.h"
#include "stand/records.h"

namespace vando {

// One row of the projection summary: the stand standing, or what a cut took.
struct CourseRow {
  int year = 0;
  int cycle = 0;
  float TPA = 0;
  float BA = 0;         // sq ft per acre
  float QMD = 0;        // inches
  float merchCuft = 0;  // total merchantable cubic feet per acre
  float sawBdft = 0;    // sawlog board feet per acre, by the rule of option H
  bool afterCut = false;
  StockingFigures stocking;  // on the stand's guide at that point
};

struct StandCourse {
  std::string property, stand;
  int guide = 1;                 // 1 oak, 2 shortleaf pine
  std::vector<CourseRow> rows;   // standing, in order: before and after each cut
  std::vector<CourseRow> cuts;   // what each cut removed
  bool volumes = false;          // run option H not 0
  std::string bdftRule;          // "INT. 1/4" or the second rule's name
};

// The course of the projection so far, from the projection summary.
StandCourse CourseOf(const Program& p);

void DrawStockingChart(Canvas& c, const StandCourse& s);
void DrawDensityChart(Canvas& c, const StandCourse& s);
void DrawYieldChart(Canvas& c, const StandCourse& s);
// Percent stocking, QMD, stand density index and basal area over the
// years, one line per course (up to four told apart by colour), named in a legend.
void DrawComparisonChart(Canvas& c, const std::vector<StandCourse>& courses,
                         const std::vector<std::string>& names);

// The stand's charts by name, in the order they are written: "stocking",
// "density", "yield".
struct ChartKind {
  const char* name;
  void (*draw)(Canvas&, const StandCourse&);
};
const std::vector<ChartKind>& StandChartKinds();

// Writes the charts of the stand into `folder`, named after `name` (the
// stand's name when empty) and the year, never over an earlier chart. One
// line per file written (or per chart that could not be), for the screen.
std::vector<std::string> WriteStandCharts(const Program& p, const std::filesystem::path& folder,
                                          const std::string& name = "");

}  // namespace vando
