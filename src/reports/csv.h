// Spreadsheet copies of the reports (--csv): one RFC 4180 file per kind of
// report in the working folder, appended to like the printer, with one
// header row when the file is new. Rows carry the figures to six
// significant digits, keyed by property, stand, year, cycle and report title.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stand/records.h"

namespace vando {

using CsvRow = std::vector<std::string>;

// Takes the rows of one CSV file, named as the file is ("CONDITIONS.CSV"),
// in place of the file when Program::tables is set.
struct TableSink {
  virtual ~TableSink() = default;
  virtual void Rows(const std::string& file, const CsvRow& header,
                    const std::vector<CsvRow>& rows) = 0;
};

// A CSV file and its header row: the one declaration of its columns (a
// plan's database takes its tables from it).
struct CsvTable {
  std::string file;  // "CONDITIONS.CSV"
  CsvRow header;
};
// The stand reports' files, in the order the README lists them; the
// economics' follow them in CsvTables (econ/econ_csv.h).
std::vector<CsvTable> StandCsvTables();

// The key columns every row of a stand report starts with, and their names.
CsvRow ReportKey(const Program& p, std::string_view title);
CsvRow ReportKeyHeader();
// `a` with the fields of `b` after its own.
CsvRow Joined(CsvRow a, const CsvRow& b);

// One field, quoted when it holds a comma, a quote or a line end.
std::string CsvField(std::string_view s);
// One row: its fields, commas between them, ended CR LF.
std::string CsvLine(const CsvRow& r);
// Appends `rows` to `file`, the header first when the file is new or
// empty, or hands them to Program::tables when one is set. A file that
// cannot be written is named on the screen; the run goes on.
void AppendCsv(Program& p, const std::string& file, const CsvRow& header,
               const std::vector<CsvRow>& rows);

// CONDITIONS.CSV and, with volumes on, VOLUMES.CSV from the finished tally.
void CsvStandReport(Program& p, std::string_view title);
// SUMMARY.CSV from the projection summary rows.
void CsvProjectionSummary(Program& p);

}  // namespace vando
