#include "text/escape.h"

#include <cstdio>

namespace vando {
namespace {

// The length of the UTF-8 sequence starting at s[i], 0 when it is none
// of a character: the second byte's range rules out overlong forms,
// surrogates and code points past U+10FFFF.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
  if (n == 0 || i + n > s.size()) return 0;
  const auto second = static_cast<unsigned char>(s[i + 1]);
  if (second < lo || second > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 0;
  return n;
}

// `s` with whole UTF-8 sequences kept, a byte that is none replaced by
// `broken`, and every ASCII character written by `ascii`. `xml`: U+FFFE and
// U+FFFF, characters XML 1.0 cannot hold, are replaced too.
template <typename Ascii>
std::string Walk(std::string_view s, std::string out, const char* broken, bool xml, Ascii ascii) {
  out.reserve(out.size() + s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8Length(s, i);
    if (n == 0) {
      out += broken;
      ++i;
    } else if (xml && n == 3 && s.compare(i, 2, "\xEF\xBF") == 0 && (s[i + 2] == '\xBE' || s[i + 2] == '\xBF')) {
      out += broken;
      i += n;
    } else if (n > 1) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      ascii(s[i++], out);
    }
  }
  return out;
}

}  // namespace

std::string XmlEscape(std::string_view s) {
  return Walk(s, "", "\xEF\xBF\xBD", true, [](char c, std::string& out) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
    }
  });
}

std::string JsonString(std::string_view s) {
  return Walk(s, "\"", "\\ufffd", false, [](char c, std::string& out) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '&') {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }) + "\"";
}

}  // namespace vando
