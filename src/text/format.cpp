#include "text/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vando {

std::string I(long long v, int w) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) > w) return std::string(w, '*');
  return std::string(w - s.size(), ' ') + s;
}

std::string Shortest(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

long long RoundHalfAway(float v) { return std::llround(static_cast<double>(v)); }

std::string Ir(float v, int w) {
  if (!std::isfinite(v) || std::fabs(v) > 9.0e17f) return std::string(w, '*');
  return I(RoundHalfAway(v), w);
}

// Rounds |v| to d places, halves up, from its exact decimal value. A float
// times 10^d (d <= 8) is exact in a double, so the common case needs no
// long expansion.
static std::string FixedDigits(double a, int d) {
  static const double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  std::string digits;
  if (d <= 8 && a * kPow10[d] < 9.0e15) {
    double scaled = a * kPow10[d];
    double whole = std::floor(scaled);
    long long n = static_cast<long long>(whole) + (scaled - whole >= 0.5 ? 1 : 0);
    digits = std::to_string(n);
    if (static_cast<int>(digits.size()) <= d) digits.insert(0, d + 1 - digits.size(), '0');
  } else {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", d + 40, a);
    std::string s(buf);
    std::size_t point = s.find('.');
    digits = s.substr(0, point) + s.substr(point + 1, d);
    if (s[point + 1 + d] >= '5') {
      int i = static_cast<int>(digits.size()) - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) digits[i]++;
      else digits.insert(digits.begin(), '1');
    }
  }
  std::size_t intLen = digits.size() - d;
  std::string out = digits.substr(0, intLen);
  if (d > 0) out += "." + digits.substr(intLen);
  return out;
}

std::string F(float v, int w, int d) {
  if (!std::isfinite(v)) return std::string(w, '*');
  std::string s = FixedDigits(std::fabs(static_cast<double>(v)), d);
  bool zero = s.find_first_not_of("0.") == std::string::npos;
  if (v < 0 && !zero) s = "-" + s;
  if (static_cast<int>(s.size()) > w) {
    // The leading zero is optional, as with these edit descriptors.
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  }
  if (static_cast<int>(s.size()) > w) return std::string(w, '*');
  return std::string(w - s.size(), ' ') + s;
}

std::string A(std::string_view s, int w) {
  std::string out(s.substr(0, std::min<std::size_t>(s.size(), w)));
  out.resize(w, ' ');
  return out;
}

std::string X(int n) { return std::string(n > 0 ? n : 0, ' '); }

std::string Rule(char c, int n) { return std::string(n > 0 ? n : 0, c); }

std::string Framed(std::string_view text) { return "::" + A(text, 74) + "::"; }

std::string NumberToText(float v) {
  std::string s = F(v, 10, 1);
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return s;
  return A(s.substr(first), 10);
}

std::string_view TrimRight(std::string_view s) {
  std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? s.substr(0, 0) : s.substr(0, end + 1);
}

std::string Columns(std::string_view line, int col, int width) {
  std::string out;
  if (col - 1 < static_cast<int>(line.size())) out = line.substr(col - 1, width);
  out.resize(width, ' ');
  return out;
}

static std::string WithoutBlanks(std::string_view field) {
  std::string s;
  for (char c : field)
    if (c != ' ' && c != '\t') s += c;
  return s;
}

bool ParseIntField(std::string_view field, int& out) {
  std::string s = WithoutBlanks(field);
  if (s.empty()) { out = 0; return true; }
  std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (i == s.size()) return false;
  for (std::size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (v > 2147483647LL || v < -2147483648LL) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseRealField(std::string_view field, int implied, float& out) {
  std::string s = WithoutBlanks(field);
  if (s.empty()) { out = 0; return true; }
  std::size_t i = 0;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
  std::string mant;
  bool point = false, digit = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') { mant += c; digit = true; }
    else if (c == '.' && !point) { mant += c; point = true; }
    else break;
  }
  if (!digit) return false;
  long exp10 = 0;
  if (i < s.size()) {
    char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') return false;  // 1.5+3 is an exponent too
    std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return false;
    for (std::size_t k = i; k < s.size(); ++k)
      if (s[k] < '0' || s[k] > '9') return false;
    exp10 = std::strtol(s.c_str() + start, nullptr, 10);
  }
  double v = std::strtod(mant.c_str(), nullptr);
  if (!point) v /= std::pow(10.0, implied);
  v *= std::pow(10.0, static_cast<double>(exp10));
  out = static_cast<float>(neg ? -v : v);
  return std::isfinite(out);
}

}  // namespace vando
