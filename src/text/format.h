// Edit descriptors of the screens and files: every number on a screen or in
// a file is formatted and parsed here.
#pragma once

#include <string>
#include <string_view>

namespace vando {

// {Iw}: right-aligned integer; asterisks when it does not fit.
std::string I(long long v, int w);
// {Iw} of a real: rounded to the nearest whole number, halves away from zero.
std::string Ir(float v, int w);
// {Fw.d}: fixed point, halves away from zero; asterisks when it does not fit.
std::string F(float v, int w, int d);
// {Aw}: text cut or padded with blanks to w characters.
std::string A(std::string_view s, int w);
// {nX}: n blanks.
std::string X(int n);
// Whole number nearest to v, halves away from zero.
long long RoundHalfAway(float v);
// A rule line: n copies of c (78 columns unless stated).
std::string Rule(char c, int n = 78);
// A framed line: "::" in columns 1-2 and 77-78, the text between.
std::string Framed(std::string_view text);
// {F10.1} moved to the left, padded to 10 characters.
std::string NumberToText(float v);
// Spreadsheet figures: v to kCsvDigits significant digits (what a float
// holds, without the noise of its binary form: 65.999985 is 66) in the
// shortest plain decimal, never an exponent or "-0"; empty when v is not a
// number or infinite, a figure no report can give.
inline constexpr int kCsvDigits = 6;
std::string Shortest(float v);
// The text with trailing blanks removed.
std::string_view TrimRight(std::string_view s);
// The text with leading and trailing blanks removed.
std::string Trim(std::string_view s);

// The same edit descriptors written in place: exactly w characters at `at`.
void PutI(char* at, long long v, int w);
void PutIr(char* at, float v, int w);
void PutF(char* at, float v, int w, int d);
void PutA(char* at, std::string_view s, int w);

// A line built field by field in one buffer, for the long report rows
// where a text of its own for every field would cost more than the row:
//   Fields(" ").A(name, 12).Ir(tpa, 9).F(ba, 8, 1).str()
class Fields {
 public:
  explicit Fields(std::string_view start = "") { Text(start); }
  Fields& I(long long v, int w) { PutI(Room(w), v, w); return *this; }
  Fields& Ir(float v, int w) { PutIr(Room(w), v, w); return *this; }
  Fields& F(float v, int w, int d) { PutF(Room(w), v, w, d); return *this; }
  Fields& A(std::string_view s, int w) { PutA(Room(w), s, w); return *this; }
  Fields& X(int n) { PutA(Room(n), "", n); return *this; }
  Fields& Text(std::string_view s) {
    PutA(Room(static_cast<int>(s.size())), s, static_cast<int>(s.size()));
    return *this;
  }
  std::string_view str() const { return {line_, len_}; }

 private:
  static constexpr std::size_t kCapacity = 160;  // the widest printed line is 133
  // The next w columns of the line; a field past the capacity is a broken
  // invariant of the caller. Inline: it runs for every field of a report.
  char* Room(int w) {
    const std::size_t n = w > 0 ? static_cast<std::size_t>(w) : 0;
    if (len_ + n > kCapacity) TooLong();
    char* at = line_ + len_;
    len_ += n;
    return at;
  }
  [[noreturn]] static void TooLong();
  char line_[kCapacity];
  std::size_t len_ = 0;
};

// Columns col..col+width-1 (1-based) of a line, blank-padded past its end.
std::string Columns(std::string_view line, int col, int width);
// How a number field read: a number, no number, or a number past what an
// int or a float holds (99999999999, 1e309).
enum class FieldRead { Ok, NotANumber, OutOfRange };
// A fixed-width integer field: blanks ignored, all blank is 0.
FieldRead ReadIntField(std::string_view field, int& out);
inline bool ParseIntField(std::string_view field, int& out) {
  return ReadIntField(field, out) == FieldRead::Ok;
}
// A fixed-width real field: blanks ignored, all blank is 0, a value written
// without a decimal point has `implied` decimal places, exponent accepted.
FieldRead ReadRealField(std::string_view field, int implied, float& out);
inline bool ParseRealField(std::string_view field, int implied, float& out) {
  return ReadRealField(field, implied, out) == FieldRead::Ok;
}

}  // namespace vando
