/*
 * Pulls characters straight from the stream buffer, so the bound is tested before each one is
 * stored.
 */
#include "text/line_reader.h"

#include <istream>

namespace vando {

LineRead ReadBoundedLine(std::istream& in, std::string& line, std::size_t limit) {
  line.clear();
  // True keeps leading blanks and empty lines, which would otherwise be skipped.
  std::istream::sentry ok(in, true);
  if (!ok) return LineRead::End;
  std::streambuf* buf = in.rdbuf();
  using Traits = std::istream::traits_type;
  for (bool any = false;; any = true) {
    const int c = buf->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      // Text ended by the end of the file still counts as a line, so failbit stays clear.
      in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      if (!any) return LineRead::End;
      break;
    }
    if (c == '\n') break;
    // Tested after the newline, so exactly `limit` characters pass; a CR counts as one.
    if (line.size() >= limit) return LineRead::TooLong;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return LineRead::Ok;
}

std::string LineTooLongReason() {
  return "the line is longer than " + std::to_string(kMaxLineLength) + " characters";
}

}  // namespace vando
