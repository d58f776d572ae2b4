// The one escaping writer of every text that reaches a browser: XML and
// HTML text and attributes (the charts' SVG, the server's few fragments)
// and JSON strings (the page builds its own URLs from them). Whatever a tree list or a request
// holds is written through these, never pasted.
#pragma once

#include <string>
#include <string_view>

namespace vando {

// & < > " ' as entities; control characters other than tab and line ends,
// which XML 1.0 cannot hold, dropped; bytes that are no UTF-8 character,
// and U+FFFE and U+FFFF, become U+FFFD. Safe in text and in quoted attributes.
std::string XmlEscape(std::string_view s);
// A JSON string literal, quotes included: " \ and control characters
// escaped, and < > & as \u escapes so that the text is inert inside HTML.
// Bytes that are no UTF-8 character (overlong forms and surrogates
// included) become U+FFFD.
std::string JsonString(std::string_view s);

}  // namespace vando
