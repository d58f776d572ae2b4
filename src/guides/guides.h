// Stocking guides: the upland oak and shortleaf pine charts with the
// stand's course through the projection.
#pragma once

#include <filesystem>

#include "guides/graphics.h"
#include "stand/records.h"
#include "stocking/stocking.h"

namespace vando {

// The chart with every history point in range, on the 640 x 200 screen.
void DrawStockingGuide(Screen& s, const StockingGuide& g, const StandHistory& h);

// Draws the oak or shortleaf pine stocking guide with the stand history;
// reached from the management menu. Pictures go to the working folder.
void ShowStockingGuides(Program& p);
void ShowStockingGuides(Program& p, const std::filesystem::path& pictureFolder);

}  // namespace vando
