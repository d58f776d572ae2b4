// A digest of text (FNV-1a, 64 bits): the plan's and the inputs' digests
// that a run records, and the short digest that keeps two stands' file
// names apart.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vando {

inline std::uint64_t Fnv1a64(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// 16 lower-case hexadecimal digits.
inline std::string HexDigest(std::string_view text) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(Fnv1a64(text)));
  return buf;
}

// 8 upper-case hexadecimal digits, the high half of the digest: a part of
// a file name that tells one stand id from another.
inline std::string ShortDigest(std::string_view text) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(Fnv1a64(text) >> 32));
  return buf;
}

}  // namespace vando
