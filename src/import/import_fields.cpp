#include "import/import_fields.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "import/import.h"

namespace vando {

bool ParseImportNumber(const std::string& s, double& v) {
  std::string_view t = s;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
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
  if (!ParseImportNumber(s, d) || d != std::floor(d) || d < static_cast<double>(lo) ||
      d > static_cast<double>(hi))
    return false;
  v = static_cast<long long>(d);
  return true;
}

long long Tenths(double v) { return static_cast<long long>(std::llround(v * 10.0)); }

std::string CutUtf8(const std::string& s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  std::size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

std::string Shown(double v, int decimals) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(decimals);
  s << v;
  return s.str();
}

std::string Printable(const std::string& v) {
  std::string out;
  for (unsigned char c : CutUtf8(v, kMessageValue)) {
    if (c < 0x20 || c == 0x7f) {
      const char* hex = "0123456789ABCDEF";
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t"
                                                                : std::string("\\x") + hex[c >> 4] + hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (v.size() > kMessageValue) out += "...";
  return out;
}

}  // namespace importing
}  // namespace vando
