// Rows of a CSV file as spreadsheets write it (RFC 4180).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vando {

struct CsvRecord {
  int line = 0;  // line of the file the row starts on, from 1
  std::vector<std::string> fields;
};

// Why a text is no CSV table at all.
enum class CsvFault { kUnclosedQuote, kRowTooLong };

// Splits `text` into rows: fields separated by commas, a field in double
// quotes may hold commas, line ends and doubled quotes; lines end in LF,
// CR LF or CR; a UTF-8 byte-order mark at the start is skipped. Rows whose
// fields are all blank are dropped. False, with the line where the quote
// opened or the row began in `badLine` and the cause in `fault`, when a
// quoted field is never closed or a row is longer than kMaxLineLength
// (a runaway quote or no table at all must not fill the memory).
bool SplitCsv(std::string_view text, std::vector<CsvRecord>& rows, int& badLine,
              CsvFault* fault = nullptr);
// The rule a fault breaks, for a message naming the file and line.
std::string CsvFaultText(CsvFault fault);

// A header name as it is matched: lower case, without blanks, '_' and '-',
// '%' read as "pct".
std::string ColumnKey(std::string_view name);

}  // namespace vando
