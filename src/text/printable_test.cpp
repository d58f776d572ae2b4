#include "text/printable.h"

#include <gtest/gtest.h>

namespace vando {
namespace {

TEST(Printable, AShortFieldWithItsControlCharactersEscaped) {
  const std::string forty(40, 'x');
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  1A.0", "  1A.0"},
      {"a\tb\r\n\x1b[2J\x7f", "a\\tb\\r\\n\\x1B[2J\\x7F"},
      {std::string("a\0b", 3), "a\\x00b"},
      {forty, forty},
      {forty + "y", forty + "..."},
      // A character of two bytes across the cut is left out whole.
      {std::string(39, 'x') + "\xC3\xA9", std::string(39, 'x') + "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.in), c.out) << c.in;
  // A word that should be a number is shown no longer than a number is.
  EXPECT_EQ(Printable("daemon:*:19000:0:99999:7:::", kQuotedNumber), "daemon:*:190...");
  EXPECT_EQ(Printable("-1.23456E+02", kQuotedNumber), "-1.23456E+02");
}

}  // namespace
}  // namespace vando
