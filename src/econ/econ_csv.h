// The economics' spreadsheet tables, written by the CSV rows of the stand
// reports: one file per table of the investment analysis.
#pragma once

#include <vector>

#include "reports/csv.h"

namespace vando {

// Every CSV file and its header row, in the order the README lists them:
// the stand reports' files, then the economics'.
const std::vector<CsvTable>& CsvTables();

// CASHFLOW.CSV, NPVPROFILE.CSV, PERFORMANCE.CSV, SENSITIVITY.CSV and
// RISK.CSV from the finished investment analysis, one file per table.
void CsvEconomics(Program& p);

}  // namespace vando
