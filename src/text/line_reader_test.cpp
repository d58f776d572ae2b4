#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vando {
namespace {

TEST(ReadBoundedLine, ReadsAsGetlineUpToTheBound) {
  std::istringstream in("one\r\n\ntwo\nlast");
  std::string line;
  ASSERT_EQ(ReadBoundedLine(in, line), LineRead::Ok);
  EXPECT_EQ(line, "one");  // a DOS line end is a line end
  ASSERT_EQ(ReadBoundedLine(in, line), LineRead::Ok);
  EXPECT_EQ(line, "");
  ASSERT_EQ(ReadBoundedLine(in, line), LineRead::Ok);
  EXPECT_EQ(line, "two");
  EXPECT_FALSE(in.eof());
  ASSERT_EQ(ReadBoundedLine(in, line), LineRead::Ok);  // ended by the end of the file
  EXPECT_EQ(line, "last");
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(ReadBoundedLine(in, line), LineRead::End);
  EXPECT_TRUE(in.fail());

  std::istringstream limit("12345\n123456\n");
  ASSERT_EQ(ReadBoundedLine(limit, line, 5), LineRead::Ok);
  EXPECT_EQ(line, "12345");
  EXPECT_EQ(ReadBoundedLine(limit, line, 5), LineRead::TooLong);
  EXPECT_EQ(line.size(), 5u);
}

// A file with no line end (what a device gives) stops at the bound instead
// of filling the memory.
TEST(ReadBoundedLine, EndlessLineStopsAtTheBound) {
  std::istringstream in(std::string(3 * kMaxLineLength, '\0'));
  std::string line;
  EXPECT_EQ(ReadBoundedLine(in, line), LineRead::TooLong);
  EXPECT_EQ(line.size(), kMaxLineLength);
}

}  // namespace
}  // namespace vando
