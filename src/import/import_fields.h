// The small rules of the import's fields: trimming, whole numbers, tenths,
// and a value as a message shows it.
#pragma once

#include <string>
#include <string_view>

namespace vando::importing {

constexpr int kMessageValue = 40;  // characters of a value shown in a message

// Blanks and tabs off both ends.
std::string Trim(std::string_view s);
// A whole number lo..hi, written as a number the import reads.
bool Whole(const std::string& s, long long lo, long long hi, long long& v);
// Tenths as the file's one decimal holds them, halves away from zero.
long long Tenths(double v);
// At most `bytes` bytes of a UTF-8 text, never a character cut in two.
std::string CutUtf8(const std::string& s, std::size_t bytes);
// `v` with `decimals` decimals.
std::string Shown(double v, int decimals);
// At most kMessageValue characters of `v`, control characters escaped.
std::string Printable(const std::string& v);

}  // namespace vando::importing
