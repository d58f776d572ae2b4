#include "reports/reports.h"

namespace vando {

// Placeholders until the report subsystem lands.
float VOL(Program&, int) { return 0; }
void StandReport(Program&, std::string_view) {}
void WriteStandReport(Program&, Dev, std::string_view) {}
bool StandStatistics(Program&) { return false; }
void AppendCycleRow(Program&) {}
void AppendHarvestRows(Program&) {}
void ShowProjectionSummary(Program&) {}

}  // namespace vando
