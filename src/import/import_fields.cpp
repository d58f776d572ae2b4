/*
 * Reads numbers strictly from field text and formats values for messages; Whole builds on
 * ParseImportNumber, and neither trims, so blanks must come off first.
 */
#include "import/import_fields.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "import/import.h"

namespace vando {

bool ParseImportNumber(const std::string& s, double& v) {
  std::string_view t = s;
  // from_chars takes a minus sign but no plus, so one leading plus is dropped here.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be used up, so "24x" fails; from_chars also reads inf and nan, which
  // isfinite turns away.
  return ec == std::errc() && end == t.data() + t.size() && std::isfinite(v);
}

namespace importing {

std::string Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  std::size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

bool Whole(const std::string& s, long long lo, long long hi, long long& v) {
  double d;
  // Spellings such as 3.0 or 1e2 pass, while 1.5 fails against its floor of 1; v stays unset on
  // failure.
  if (!ParseImportNumber(s, d) || d != std::floor(d) || d < static_cast<double>(lo) ||
      d > static_cast<double>(hi))
    return false;
  v = static_cast<long long>(d);
  return true;
}

long long Tenths(double v) { return static_cast<long long>(std::llround(v * 10.0)); }

std::string Shown(double v, int decimals) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(decimals);
  s << v;
  return s.str();
}

}  // namespace importing
}  // namespace vando
