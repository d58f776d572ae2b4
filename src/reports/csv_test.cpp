#include "reports/csv.h"

#include <gtest/gtest.h>

namespace vando {
namespace {

TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"OAKHICK", "OAKHICK"},
      {"", ""},
      {"AFTER MANAGEMENT", "AFTER MANAGEMENT"},
      {"OZARK, UPLANDS", "\"OZARK, UPLANDS\""},
      {"12\" PINE", "\"12\"\" PINE\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vando
