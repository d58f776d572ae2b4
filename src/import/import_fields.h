// The small rules of the import's fields: trimming, whole numbers and
// tenths (a value as a message shows it: text/printable.h).
#pragma once

#include <string>
#include <string_view>

#include "text/printable.h"

namespace vando::importing {

// Blanks and tabs off both ends.
std::string Trim(std::string_view s);
// A whole number lo..hi, written as a number the import reads.
bool Whole(const std::string& s, long long lo, long long hi, long long& v);
// Tenths as the file's one decimal holds them, halves away from zero.
long long Tenths(double v);
// `v` with `decimals` decimals.
std::string Shown(double v, int decimals);

}  // namespace vando::importing
