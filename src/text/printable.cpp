/*
 * Turns raw bytes into text that can be quoted on a screen. Printable cuts by bytes first and then
 * escapes, while Escaped decodes one character at a time, picks its written form and measures that
 * against the column limit. Nothing here keeps state between calls.
 */
#include "text/printable.h"

namespace vando {

std::string CutUtf8(std::string_view s, std::size_t bytes) {
  if (s.size() <= bytes) return std::string(s);
  // s[n] is the first byte dropped; while it continues a character, the cut moves back to that
  // character's lead byte.
  std::size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n));
}

namespace {

// The length of the UTF-8 character at s[i] and its code point; 0 when the
// bytes there are no well-formed character.
std::size_t Utf8At(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Indexed by length, this refuses overlong forms: C0 AF decodes to 0x2F, below 0x80.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool Unshowable(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E ||
         cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string Escaped(std::string_view v, std::size_t most, bool* cut) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  std::size_t shown = 0;
  if (cut) *cut = false;
  for (std::size_t i = 0; i < v.size();) {
    char32_t cp = 0;
    std::size_t n = Utf8At(v, i, cp);
    std::string one;
    if (n == 0) {
      const auto b = static_cast<unsigned char>(v[i]);
      one = std::string("\\x") + hex[b >> 4] + hex[b & 15];
      // Consuming one bad byte lets decoding resume at the next.
      n = 1;
    } else if (!Unshowable(cp)) {
      one = v.substr(i, n);
    } else if (cp == '\n' || cp == '\r' || cp == '\t') {
      one = cp == '\n' ? "\\n" : cp == '\r' ? "\\r" : "\\t";
    } else if (cp < 0x80) {
      one = std::string("\\x") + hex[cp >> 4] + hex[cp & 15];
    } else {
      one = "\\u{";
      // Four digits suffice because Unshowable ends at 0x2069; a code point above 0xFFFF would
      // lose its top digits.
      for (int shift = 12; shift >= 0; shift -= 4) one += hex[(cp >> shift) & 15];
      one += "}";
    }
    const std::size_t w = ShownWidth(one);
    if (most != std::string_view::npos && shown + w > most) {
      if (cut) *cut = true;
      break;
    }
    out += one;
    shown += w;
    i += n;
  }
  return out;
}

std::size_t ShownWidth(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}


std::string Printable(std::string_view v, std::size_t most) {
  // The limit counts input bytes, so 40 bytes of 0x01 come out as 160 characters.
  return Escaped(CutUtf8(v, most)) + (v.size() > most ? "..." : "");
}

}  // namespace vando
