/*
 * Splits CSV text into records in one pass over its characters, and reduces header names to the
 * form they are matched in. Fields collect in the current row until a line end outside quotes, or
 * the end of the text, closes it. The row's start line and start offset are renewed at that point,
 * so the length limit and the line named in a fault belong to one row.
 */
#include "import/csv_rows.h"

#include "text/line_reader.h"

namespace vando {
namespace {

bool Blank(const std::vector<std::string>& fields) {
  for (const std::string& f : fields)
    if (f.find_first_not_of(" \t") != std::string::npos) return false;
  return true;
}

}  // namespace

std::string CsvFaultText(CsvFault fault) {
  return fault == CsvFault::kUnclosedQuote
             ? "a quoted field opened here is never closed"
             : "the row that begins here is longer than " + std::to_string(kMaxLineLength) +
                   " characters, as no row of a table is";
}

bool SplitCsv(std::string_view text, std::vector<CsvRecord>& rows, int& badLine, CsvFault* fault) {
  rows.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int line = 1;
  CsvRecord row;
  row.line = 1;
  std::string field;
  bool any = false;  // the row has begun
  std::size_t i = 0, rowStart = 0;
  const std::size_t n = text.size();
  auto failed = [&](CsvFault why, int at) {
    badLine = at;
    if (fault) *fault = why;
    return false;
  };
  // Needs `line` and `i` already moved past the line end, since the next row takes its number and
  // start from them; called earlier, it would give that row the number of the one just closed.
  auto endRow = [&] {
    row.fields.push_back(std::move(field));
    field.clear();
    if (!Blank(row.fields)) rows.push_back(std::move(row));
    row = CsvRecord{};
    row.line = line;
    any = false;
    rowStart = i;
  };
  while (i < n) {
    char c = text[i];
    if (i - rowStart >= kMaxLineLength && c != '\n' && c != '\r') return failed(CsvFault::kRowTooLong, row.line);
    // A quote opens a quoted field only while nothing but blanks stands before it: in 5"x the
    // quote is plain text, and in "ab"c the c is joined on to give abc.
    if (c == '"' && field.find_first_not_of(" \t") == std::string::npos) {
      // A quoted field; blanks before its quote are not part of it.
      field.clear();
      const int opened = line;
      ++i;
      for (;;) {
        if (i >= n) return failed(CsvFault::kUnclosedQuote, opened);
        if (i - rowStart >= kMaxLineLength) return failed(CsvFault::kRowTooLong, row.line);
        char q = text[i++];
        if (q == '"') {
          if (i < n && text[i] == '"') {
            field += '"';
            ++i;
            continue;
          }
          break;
        }
        // CR LF inside quotes counts as one line: the CR is passed over here and its LF counted on
        // the next turn.
        if (q == '\n' || (q == '\r' && (i >= n || text[i] != '\n'))) ++line;
        field += q;
      }
      any = true;
      continue;
    }
    ++i;
    if (c == ',') {
      row.fields.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i < n && text[i] == '\n') ++i;
      ++line;
      endRow();
    } else {
      field += c;
      any = true;
    }
  }
  if (any || !field.empty()) endRow();
  return true;
}

std::string ColumnKey(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '_' || c == '-') continue;
    if (c == '%') {
      key += "pct";  // "Crown %" is crown_pct
      continue;
    }
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

}  // namespace vando
