// Stocking guides: the upland oak and shortleaf pine charts with the
// stand's course through the projection.
#pragma once

#include <array>
#include <filesystem>

#include "guides/graphics.h"
#include "stand/records.h"

namespace vando {

constexpr int kGuidePoints = 10;

// One forest type's guide: the axes and, per mean tree diameter, the
// A-line and B-line points.
struct StockingGuide {
  const char* title;  // 14 characters
  const char* stem;   // picture file names start with it
  float MAXBA;        // sq ft per acre, top of the axis
  float MAXTPA;       // trees per acre, right end of the axis
  int baStep, tpaStep;
  std::array<float, kGuidePoints> D;    // inches
  std::array<float, kGuidePoints> aBA;  // A-line, sq ft per acre
  std::array<float, kGuidePoints> aTPA;
  std::array<float, kGuidePoints> bBA;  // B-line
  std::array<float, kGuidePoints> bTPA;
};

// 1 oak, 2 shortleaf pine.
const StockingGuide& Guide(int type);

// The chart with every history point in range, on the 640 x 200 screen.
void DrawStockingGuide(Screen& s, const StockingGuide& g, const StandHistory& h);

// Draws the oak or shortleaf pine stocking guide with the stand history;
// reached from the management menu. Pictures go to the working folder.
void ShowStockingGuides(Program& p);
void ShowStockingGuides(Program& p, const std::filesystem::path& pictureFolder);

}  // namespace vando
