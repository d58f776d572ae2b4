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
// At most kMessageValue characters of `v`, escaped as Escaped does.
std::string Printable(const std::string& v);
// `v` safe to show on a terminal: control characters (C0, DEL and C1),
// the formatting characters that reverse or isolate text direction, and
// bytes that are no UTF-8 written as \n, \t, \xNN or \u{NNNN}.
// With `most`, the characters that fit in `most` columns, never an escape
// cut in two; `cut` tells whether some were left out.
std::string Escaped(std::string_view v, std::size_t most = std::string_view::npos,
                    bool* cut = nullptr);
// Characters of a UTF-8 text as a terminal shows them, one column each.
std::size_t ShownWidth(std::string_view s);

}  // namespace vando::importing
