#include "text/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace vando {

namespace {

void Stars(char* at, int w) { std::fill_n(at, w, '*'); }

// The decimal digits of n, written backwards so that the last one stands
// just before `end`; returns where the first one stands.
char* DigitsBefore(char* end, unsigned long long n) {
  do {
    *--end = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return end;
}

// |v| rounded to d places, halves up, from its exact decimal value, for
// the values whose scaled form does not fit a whole number: the digits
// without the decimal point (at least d + 1 of them) ending just before
// `end`; returns where they start, or null when they would pass `limit`.
char* LongFixedDigits(double a, int d, char* end, char* limit) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", d + 40, a);
  std::string_view s(buf);
  const std::size_t point = s.find('.');
  const std::size_t count = point + d;
  if (count + 1 > static_cast<std::size_t>(end - limit)) return nullptr;
  char* first = end - count;
  std::copy(buf, buf + point, first);
  std::copy(buf + point + 1, buf + point + 1 + d, first + point);
  if (s[point + 1 + d] >= '5') {
    char* at = end - 1;
    while (at >= first && *at == '9') *at-- = '0';
    if (at >= first) ++*at;
    else *--first = '1';
  }
  return first;
}

int DigitCount(unsigned long long n) {
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

// {Fw.d} of a value too long to scale to a whole number exactly: rounded
// from its full decimal expansion.
void PutLongF(char* at, float v, int w, int d) {
  char buf[448];
  char* const end = buf + sizeof buf;
  // The digits, with one place kept after them for the decimal point and
  // one before them for the sign.
  char* first = LongFixedDigits(std::fabs(static_cast<double>(v)), d, d > 0 ? end - 1 : end, buf + 1);
  if (!first) return Stars(at, w);
  if (d > 0) {
    std::copy_backward(end - 1 - d, end - 1, end);
    end[-1 - d] = '.';
  }
  const bool zero = std::all_of(first, end, [](char c) { return c == '0' || c == '.'; });
  const bool minus = v < 0 && !zero;
  const bool leadingZero = d > 0 && end - first == d + 2 && *first == '0';
  if (end - first + minus > w && leadingZero) ++first;
  if (minus) *--first = '-';
  const int len = static_cast<int>(end - first);
  if (len > w) return Stars(at, w);
  std::fill(at, at + w - len, ' ');
  std::copy(first, end, at + w - len);
}

}  // namespace

void PutI(char* at, long long v, int w) {
  const unsigned long long magnitude =
      v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  const int len = (v < 0) + DigitCount(magnitude);
  if (len > w) return Stars(at, w);
  char* end = at + w;
  char* first = DigitsBefore(end, magnitude);
  if (v < 0) *--first = '-';
  std::fill(at, first, ' ');
}

void PutIr(char* at, float v, int w) {
  if (!std::isfinite(v) || std::fabs(v) > 9.0e17f) return Stars(at, w);
  PutI(at, RoundHalfAway(v), w);
}

void PutF(char* at, float v, int w, int d) {
  static const unsigned long long kPow10[] = {1,         10,         100,
                                              1000,      10000,      100000,
                                              1000000,   10000000,   100000000};
  if (!std::isfinite(v)) return Stars(at, w);
  const double a = std::fabs(static_cast<double>(v));
  if (d > 8 || a * static_cast<double>(kPow10[d]) >= 9.0e15) return PutLongF(at, v, w, d);
  // A float times 10^d (d <= 8) is exact in a double: round it there.
  const double scaled = a * static_cast<double>(kPow10[d]);
  const auto floor = static_cast<long long>(scaled);  // scaled >= 0
  unsigned long long n = static_cast<unsigned long long>(floor) +
                         (scaled - static_cast<double>(floor) >= 0.5 ? 1 : 0);
  // n holds the whole part and d decimals; the whole part has at least one digit.
  const bool wholeZero = n < kPow10[d];
  const int wholeDigits = wholeZero ? 1 : DigitCount(n) - d;
  const bool minus = v < 0 && n != 0;
  int len = minus + wholeDigits + (d > 0 ? 1 + d : 0);
  // The leading zero is optional, as with these edit descriptors.
  const bool dropZero = len > w && d > 0 && wholeZero;
  if (dropZero) --len;
  if (len > w) return Stars(at, w);
  // Right to left: fraction, point, whole part (what is left of n), sign, blanks.
  char* first = at + w;
  for (int i = 0; i < d; ++i, n /= 10) *--first = static_cast<char>('0' + n % 10);
  if (d > 0) *--first = '.';
  if (!dropZero) first = DigitsBefore(first, n);
  if (minus) *--first = '-';
  std::fill(at, first, ' ');
}

void PutA(char* at, std::string_view s, int w) {
  if (w <= 0) return;
  const int n = static_cast<int>(std::min<std::size_t>(s.size(), w));
  for (int i = 0; i < n; ++i) *at++ = s[i];
  for (int i = n; i < w; ++i) *at++ = ' ';
}

void Fields::TooLong() { throw std::length_error("report line too long"); }

std::string I(long long v, int w) {
  std::string s(std::max(w, 0), ' ');
  PutI(s.data(), v, static_cast<int>(s.size()));
  return s;
}

std::string Shortest(float v) {
  if (!std::isfinite(v)) return "";
  if (v == 0) return "0";  // -0 too
  // d.ddddde+XX: the six digits, rounded from the float's exact value.
  char sci[32];
  const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific,
                               kCsvDigits - 1);
  const std::string_view t(sci, static_cast<std::size_t>(r.ptr - sci));
  const bool minus = t[0] == '-';
  const std::size_t e = t.find('e');
  std::string digits;
  for (char c : t.substr(minus, e - minus))
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exp10 = 0;
  std::from_chars(t.data() + e + (t[e + 1] == '+' ? 2 : 1), t.data() + t.size(), exp10);
  // The digits around the decimal point, padded with zeros on either side.
  std::string out = minus ? "-" : "";
  const int n = static_cast<int>(digits.size());
  if (exp10 < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exp10 - 1), '0') + digits;
  } else if (exp10 + 1 >= n) {
    out += digits + std::string(static_cast<std::size_t>(exp10 + 1 - n), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(exp10 + 1)) + "." +
           digits.substr(static_cast<std::size_t>(exp10 + 1));
  }
  return out;
}

long long RoundHalfAway(float v) {
  // Below 2^52 adding the half is exact in a double, so truncating the sum
  // rounds halves away from zero without the library call.
  const double a = std::fabs(static_cast<double>(v));
  if (!(a < 0x1p52)) return std::llround(static_cast<double>(v));
  const auto n = static_cast<long long>(a + 0.5);
  return v < 0 ? -n : n;
}

std::string Ir(float v, int w) {
  std::string s(std::max(w, 0), ' ');
  PutIr(s.data(), v, static_cast<int>(s.size()));
  return s;
}

std::string F(float v, int w, int d) {
  std::string s(std::max(w, 0), ' ');
  PutF(s.data(), v, static_cast<int>(s.size()), d);
  return s;
}

std::string A(std::string_view s, int w) {
  std::string out(std::max(w, 0), ' ');
  PutA(out.data(), s, static_cast<int>(out.size()));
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

std::string Trim(std::string_view s) {
  s = TrimRight(s);
  s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
  return std::string(s);
}

std::string Columns(std::string_view line, int col, int width) {
  std::string out;
  if (col - 1 < static_cast<int>(line.size())) out = line.substr(col - 1, width);
  out.resize(width, ' ');
  return out;
}

// The fields are short, so the string stays in its own small buffer;
// written in place, not grown a character at a time.
static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

static std::string WithoutBlanks(std::string_view field) {
  std::string s(field);
  const auto end = std::remove_if(s.begin(), s.end(), IsBlank);
  s.erase(end, s.end());
  return s;
}

// The field without its blanks. Blanks around the number are common,
// blanks inside it rare: only then is it copied out, into `room`.
static std::string_view Compacted(std::string_view field, std::string& room) {
  std::string_view s = field;
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  if (std::any_of(s.begin(), s.end(), IsBlank)) s = room = WithoutBlanks(s);
  return s;
}

// The value of plain decimal digits with at most one point, as strtod
// gives it. With at most 15 significant digits and 22 decimals both the
// digits and the power of ten are exact doubles, so one division rounds
// as strtod does; other texts go to strtod.
static double DecimalValue(std::string_view digits) {
  static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  unsigned long long m = 0;
  int significant = 0, decimals = 0;
  bool point = false;
  for (char c : digits) {
    if (c == '.') {
      point = true;
      continue;
    }
    if (point) ++decimals;
    if (m == 0 && c == '0') continue;
    m = m * 10 + static_cast<unsigned>(c - '0');
    ++significant;
  }
  if (significant > 15 || decimals > 22) return std::strtod(std::string(digits).c_str(), nullptr);
  return static_cast<double>(m) / kPow10[decimals];
}

FieldRead ReadIntField(std::string_view field, int& out) {
  std::string room;
  const std::string_view s = Compacted(field, room);
  if (s.empty()) { out = 0; return FieldRead::Ok; }
  std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (i == s.size()) return FieldRead::NotANumber;
  // Summed here rather than by strtoll, which would need the text copied
  // out again; past the range of an int the field is refused.
  long long v = 0;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return FieldRead::NotANumber;
    v = v * 10 + (s[k] - '0');
    if (v > 2147483648LL) v = 2147483649LL;  // too large whatever follows
  }
  if (s[0] == '-') v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return FieldRead::OutOfRange;
  out = static_cast<int>(v);
  return FieldRead::Ok;
}

FieldRead ReadRealField(std::string_view field, int implied, float& out) {
  std::string room;
  const std::string_view s = Compacted(field, room);
  if (s.empty()) { out = 0; return FieldRead::Ok; }
  std::size_t i = 0;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
  const std::size_t mantStart = i;
  bool point = false, digit = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '.' && !point) point = true;
    else break;
  }
  const std::string_view mant = s.substr(mantStart, i - mantStart);
  if (!digit) return FieldRead::NotANumber;
  long exp10 = 0;
  if (i < s.size()) {
    char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') return FieldRead::NotANumber;  // 1.5+3 is an exponent too
    const bool expNeg = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return FieldRead::NotANumber;
    // Any exponent past the range of a float gives the same result.
    constexpr long kExponentCap = 99999;
    for (std::size_t k = i; k < s.size(); ++k) {
      if (s[k] < '0' || s[k] > '9') return FieldRead::NotANumber;
      exp10 = std::min(exp10 * 10 + (s[k] - '0'), kExponentCap);
    }
    if (expNeg) exp10 = -exp10;
  }
  double v = DecimalValue(mant);
  if (!point && implied != 0) v /= std::pow(10.0, implied);
  if (exp10 != 0) v *= std::pow(10.0, static_cast<double>(exp10));
  out = static_cast<float>(neg ? -v : v);
  return std::isfinite(out) ? FieldRead::Ok : FieldRead::OutOfRange;
}

}  // namespace vando
