// Volumes, the stand report, the current stand statistics and the
// projection summary.
#pragma once

#include <string_view>

#include "stand/records.h"

namespace vando {

// One volume or weight figure, per acre, of the record in the buffer.
float VOL(Program& p, int KEY);
// VOL(4) and VOL(5) of the current record, its weight formed once.
struct Residue {
  float tons = 0, cuft = 0;
};
Residue VOLResidue(Program& p);

// The stand tally of the tree list into Program::tally, written nowhere
// (volumes when option H is on; the cruise statistics tally plots with it).
void TallyStand(Program& p);
// Tally the tree list and write the report pages to every device in use.
void StandReport(Program& p, std::string_view title);
// The report pages from a finished tally, on the screen and, when asked,
// the printer.
void WriteStandReport(Program& p, std::string_view title, bool toPrinter);

// Recompute BATOT, trees per acre and mean DBH and show the statistics
// block; true when basal area was cut this year.
bool StandStatistics(Program& p);
// The LIVE row's volumes of the statistics block, without showing it: 0
// with volumes off. The current-record buffer is left as it was.
struct StandingVolumes {
  float bdft = 0, cuft = 0;  // sawlog board feet, total merchantable cubic feet
};
StandingVolumes VolumesStanding(Program& p);

void AppendCycleRow(Program& p);
void AppendHarvestRows(Program& p);
void ShowProjectionSummary(Program& p);

}  // namespace vando
