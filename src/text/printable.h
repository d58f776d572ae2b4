// A field of a file or of the keyboard as a message quotes it: never more
// than a short field, never a control character that would act on the
// screen or the database's reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vando {

inline constexpr std::size_t kQuotedField = 40;  // bytes of a value a message shows
// Bytes of a word that should be a number ("-1.23456E+02"): a line of a
// file that is no table at all is not shown whole.
inline constexpr std::size_t kQuotedNumber = 12;

// At most `bytes` bytes of a UTF-8 text, never a character cut in two.
std::string CutUtf8(std::string_view s, std::size_t bytes);
// At most `most` bytes of `v` (then "..."), escaped as Escaped does.
std::string Printable(std::string_view v, std::size_t most = kQuotedField);
// `v` safe to show on a terminal: control characters (C0, DEL and C1),
// the formatting characters that reverse or isolate text direction, and
// bytes that are no UTF-8 written as \n, \t, \xNN or \u{NNNN}.
// With `most`, the characters that fit in `most` columns, never an escape
// cut in two; `cut` tells whether some were left out.
std::string Escaped(std::string_view v, std::size_t most = std::string_view::npos,
                    bool* cut = nullptr);
// Characters of a UTF-8 text as a terminal shows them, one column each.
std::size_t ShownWidth(std::string_view s);

}  // namespace vando
