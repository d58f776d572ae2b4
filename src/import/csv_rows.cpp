#include "import/csv_rows.h"

namespace vando {
namespace {

bool Blank(const std::vector<std::string>& fields) {
  for (const std::string& f : fields)
    if (f.find_first_not_of(" \t") != std::string::npos) return false;
  return true;
}

}  // namespace

bool SplitCsv(std::string_view text, std::vector<CsvRecord>& rows, int& badLine) {
  rows.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int line = 1;
  CsvRecord row;
  row.line = 1;
  std::string field;
  bool any = false;  // the row has begun
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto endRow = [&] {
    row.fields.push_back(std::move(field));
    field.clear();
    if (!Blank(row.fields)) rows.push_back(std::move(row));
    row = CsvRecord{};
    row.line = line;
    any = false;
  };
  while (i < n) {
    char c = text[i];
    if (c == '"' && field.find_first_not_of(" \t") == std::string::npos) {
      // A quoted field; blanks before its quote are not part of it.
      field.clear();
      const int opened = line;
      ++i;
      for (;;) {
        if (i >= n) {
          badLine = opened;
          return false;
        }
        char q = text[i++];
        if (q == '"') {
          if (i < n && text[i] == '"') {
            field += '"';
            ++i;
            continue;
          }
          break;
        }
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
