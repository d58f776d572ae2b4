// How deep a plan's TOML nests, found before the TOML library reads it: the
// library follows dotted keys and table names by recursion without a
// bound, so a plan of some ten thousand levels (a few hundred kilobytes)
// overflows the stack.
#include <vector>

#include "plan/plan_fields.h"

namespace vando::planread {
namespace {

// The end of the string that starts at `i` (a quote), as TOML reads it:
// the index of its last character; `line` counts the line ends inside. An
// unclosed one-line string ends before its line end.
std::size_t StringEnd(std::string_view t, std::size_t i, int& line) {
  const char q = t[i];
  const bool basic = q == '"';
  if (t.compare(i, 3, std::string(3, q)) == 0) {  // multi-line
    for (std::size_t j = i + 3; j < t.size(); ++j) {
      if (t[j] == '\n') ++line;
      if (basic && t[j] == '\\') {
        if (j + 1 < t.size() && t[j + 1] == '\n') ++line;
        ++j;
        continue;
      }
      if (t.compare(j, 3, std::string(3, q)) == 0) {
        j += 2;
        // Up to two quotes of the text may stand before the closing three.
        for (int k = 0; k < 2 && j + 1 < t.size() && t[j + 1] == q; ++k) ++j;
        return j;
      }
    }
    return t.size() - 1;
  }
  for (std::size_t j = i + 1; j < t.size(); ++j) {
    if (t[j] == '\n') return j - 1;
    if (basic && t[j] == '\\' && j + 1 < t.size() && t[j + 1] != '\n') {
      ++j;
      continue;
    }
    if (t[j] == q) return j;
  }
  return t.size() - 1;
}

}  // namespace

Fail Nesting(const std::string& file, std::string_view t) {
  int line = 1;
  std::size_t lineStart = 0;
  int table = 0;        // levels of the [table] the top-level keys go into
  struct Open {
    char close;
    int depth;  // of the list or inline table itself
  };
  std::vector<Open> open;
  bool key = true;        // naming a key (else at or after a value)
  bool header = false;    // between the brackets of a [table] or [[table]]
  bool statement = true;  // nothing but blanks yet on a top-level line
  int depth = 1;          // of the key named, or of the value
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\n') {
      ++line;
      lineStart = i + 1;
      if (open.empty()) {
        header = false;
        key = statement = true;
        depth = table + 1;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') continue;
    const bool first = statement;
    statement = false;
    if (c == '#') {
      const std::size_t end = t.find('\n', i);
      if (end == std::string_view::npos) break;
      i = end - 1;
      continue;
    }
    if (c == '"' || c == '\'') {
      const std::size_t opened = i;
      i = StringEnd(t, i, line);
      // A line end counted inside the string starts the line after it; only
      // the string is searched, so a long line of strings stays linear.
      const std::size_t nl = t.substr(opened, i - opened + 1).rfind('\n');
      if (nl != std::string_view::npos) lineStart = opened + nl + 1;
      continue;
    }
    bool deeper = false;
    if (header || key) {
      if (c == '.') {
        ++depth;
        deeper = true;
      } else if (c == '=' && !header) {
        key = false;
      } else if (c == ']' && header) {
        header = false;
        if (i + 1 < t.size() && t[i + 1] == ']') ++i;
        table = depth;
        key = false;  // anything after the name counts as a value would
      } else if (c == '[' && first && open.empty()) {
        header = true;
        if (i + 1 < t.size() && t[i + 1] == '[') ++i;
        depth = 1;
      } else if ((c == '[' || c == '{') && header) {
        ++depth;
        deeper = true;
      } else if (!header && (c == '[' || c == '{' || c == ']' || c == '}' || c == ',')) {
        key = false;  // not a key after all: taken as a value's
        --i;
        continue;
      }
    } else if (c == '[' || c == '{') {
      open.push_back({c == '[' ? ']' : '}', depth});
      key = c == '{';
      ++depth;
      deeper = true;
    } else if (c == ',' && !open.empty()) {
      key = open.back().close == '}';
      depth = open.back().depth + 1;
    } else if ((c == ']' || c == '}') && !open.empty()) {
      depth = open.back().depth;
      open.pop_back();
    }
    if (deeper && depth > kMaxNesting)
      return PlanError{file, line, "",
                       "column " + std::to_string(i - lineStart + 1) + " nests tables, keys and lists " +
                           std::to_string(depth) + " levels deep; a plan nests at most " +
                           std::to_string(kMaxNesting)};
  }
  return {};
}

}  // namespace vando::planread
