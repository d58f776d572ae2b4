// The one escaping writer of every text that reaches a browser: XML and
// HTML text and attributes (the charts' SVG, the server's few fragments),
// JSON strings, and the parts of a URL. Whatever a tree list or a request
// holds is written through these, never pasted.
#pragma once

#include <string>
#include <string_view>

namespace vando {

// & < > " ' as entities; control characters other than tab and line ends,
// which XML 1.0 cannot hold, dropped. Safe in text and in quoted attributes.
std::string XmlEscape(std::string_view s);
// A JSON string literal, quotes included: " \ and control characters
// escaped, and < > & as \u escapes so that the text is inert inside HTML.
// Bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view s);
// Every byte but letters, digits and -._~ as %XX.
std::string UrlEncode(std::string_view s);
// %XX and '+' (a blank, in a query) decoded; false on a broken escape.
bool UrlDecode(std::string_view s, std::string& out, bool plusIsBlank);

}  // namespace vando
