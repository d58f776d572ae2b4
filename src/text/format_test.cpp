#include "text/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace vando {
namespace {

TEST(Format, EditDescriptors) {
  struct Case { std::string got, want; } cases[] = {
      {I(42, 5), "   42"},
      {I(-7, 3), " -7"},
      {I(123456, 5), "*****"},
      {Ir(2.5f, 4), "   3"},   // halves away from zero
      {Ir(-2.5f, 4), "  -3"},
      {Ir(2.49f, 4), "   2"},
      {Ir(0.49999997f, 2), " 0"},  // the largest float below a half
      {Ir(-0.49999997f, 2), " 0"},
      {Ir(8388609.0f, 8), " 8388609"},  // whole floats pass unchanged
      {Ir(-1.5e17f, 19), "-149999997646012416"},
      {F(3.14159f, 8, 2), "    3.14"},
      {F(0.25f, 4, 1), " 0.3"},  // exact half rounds away from zero
      {F(-0.04f, 5, 1), "  0.0"},  // no minus sign on a zero
      {F(-1.25f, 6, 1), "  -1.3"},
      {F(0.5f, 3, 1), "0.5"},
      {F(0.5f, 2, 1), ".5"},     // the leading zero gives way first
      {F(12345.6f, 6, 1), "******"},
      {F(9.96f, 4, 1), "10.0"},
      {F(0.05f, 6, 3), " 0.050"},
      {F(0.0f, 4, 1), " 0.0"},
      {F(123456.0f, 9, 2), "123456.00"},
      {F(1180591620717411303424.0f, 25, 1), " 1180591620717411303424.0"},  // 2^70, slow path
      {F(0.000001f, 9, 6), " 0.000001"},
      {A("OAK", 5), "OAK  "},
      {A("WHITE OAK TREE", 9), "WHITE OAK"},
      {X(3), "   "},
      {NumberToText(2.0f), "2.0       "},
      {NumberToText(-10.25f), "-10.3     "},
      {NumberToText(10000.0f), "10000.0   "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, FieldsBuildTheSameLineAsSeparateTexts) {
  const float values[] = {0.0f, -0.04f, 0.5f, -0.5f, 9.95f, 12345.6f, -1234.56f, 3.0e9f, 1.0e30f};
  for (float v : values) {
    Fields line(" ");
    line.A("OAK", 5).Ir(v, 7).F(v, 8, 1).F(v, 6, 2).I(-42, 4).X(2).Text("|").F(v, 14, 10);
    EXPECT_EQ(line.str(), " " + A("OAK", 5) + Ir(v, 7) + F(v, 8, 1) + F(v, 6, 2) + I(-42, 4) +
                              X(2) + "|" + F(v, 14, 10))
        << v;
  }
  EXPECT_EQ(F(0.0000000001f, 14, 10), "  0.0000000001");  // more decimals than scale exactly
  EXPECT_EQ(F(-0.00000000004f, 11, 10), ".0000000000");  // a zero keeps no sign
  Fields wide;
  EXPECT_THROW(wide.X(150).X(20), std::length_error);  // a row past the widest line
}

TEST(Format, IntegerFields) {
  struct Case { const char* field; bool ok; int value; } cases[] = {
      {"  12", true, 12}, {"1 2", true, 12}, {"    ", true, 0},
      {" -5 ", true, -5}, {"+7", true, 7},   {"1.0", false, 0},
      {"12a", false, 0},  {"--1", false, 0}, {"-", false, 0},
      {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0}, {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0}, {"000000000000000000000042", true, 42},
  };
  for (const auto& c : cases) {
    int v = -99;
    EXPECT_EQ(ParseIntField(c.field, v), c.ok) << c.field;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.field;
    }
  }
}

TEST(Format, RealFields) {
  struct Case { const char* field; int implied; bool ok; float value; } cases[] = {
      {"  12.5", 1, true, 12.5f}, {"   125", 1, true, 12.5f},
      {"   125", 2, true, 1.25f}, {"25", 0, true, 25.0f},
      {"1.5E2", 0, true, 150.0f}, {"-2.5e-1", 0, true, -0.25f},
      {"1 2.5", 0, true, 12.5f},  {"", 1, true, 0.0f},
      {"1.2.3", 0, false, 0},     {"abc", 0, false, 0},
      {"1.5E", 0, false, 0},
      {"  1.5+2 ", 0, true, 150.0f}, {"1.5 E -2", 0, true, 0.015f},
      {"1.5E-", 0, false, 0},      {"1.5E+1x", 0, false, 0},
      {"0E999999999999999999999", 0, false, 0},  // zero times an infinite power
      {"1E-999999999999999999999", 0, true, 0.0f},
      // Past 15 significant digits or 22 decimals the conversion is strtod's.
      {"123456789012345.6", 0, true, 123456789012345.6f},
      {"0.00000000000000000000001", 0, true, 1e-23f},
      {"00000000000000000000000000001.5", 0, true, 1.5f},
  };
  for (const auto& c : cases) {
    float v = -99;
    EXPECT_EQ(ParseRealField(c.field, c.implied, v), c.ok) << c.field;
    if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value) << c.field;
    }
  }
}

// A number too large for its type is told apart from a text that is no
// number: the messages say "out of range", not "not a number".
TEST(Format, FieldsPastTheirTypeAreOutOfRange) {
  struct Case { const char* field; bool real; FieldRead read; } cases[] = {
      {"1e309", true, FieldRead::OutOfRange}, {"-1e39", true, FieldRead::OutOfRange},
      {"3e38", true, FieldRead::Ok},          {"1e30x", true, FieldRead::NotANumber},
      {"2147483648", false, FieldRead::OutOfRange}, {"-99999999999", false, FieldRead::OutOfRange},
      {"2147483647", false, FieldRead::Ok},  {"1e3", false, FieldRead::NotANumber},
  };
  for (const auto& c : cases) {
    int i = 0;
    float f = 0;
    EXPECT_EQ(c.real ? ReadRealField(c.field, 0, f) : ReadIntField(c.field, i), c.read) << c.field;
  }
}

TEST(Format, ColumnsPadPastTheLineEnd) {
  EXPECT_EQ(Columns("ABCDEF", 3, 2), "CD");
  EXPECT_EQ(Columns("ABC", 2, 4), "BC  ");
  EXPECT_EQ(Columns("ABC", 9, 2), "  ");
}

// Six significant digits, rounded, in the shortest plain decimal.
TEST(Format, ShortestCsvFigures) {
  struct Case { float v; const char* text; } cases[] = {
      {0.0f, "0"},
      {-0.0f, "0"},                 // never "-0"
      {2.5f, "2.5"},
      {-110.25f, "-110.25"},
      {0.1f, "0.1"},
      {66.0f - 1.5e-5f, "66"},      // 65.999985: the float's noise is not a digit
      {4.8999996f, "4.9"},
      {0.87264f, "0.87264"},
      {1.068984f, "1.06898"},       // seven digits held to six
      {1.0f / 3.0f, "0.333333"},
      {-2.0f / 3.0f, "-0.666667"},
      {123456.7f, "123457"},
      {999999.5f, "1000000"},       // rounding carries into a seventh place
      {1234567.0f, "1234570"},      // large: whole, zeros after the six digits
      {3.4e38f, "340000000000000000000000000000000000000"},
      {7.83e-5f, "0.0000783"},      // tiny: zeros before the digits
      {-1.5e-7f, "-0.00000015"},
      {1e-30f, "0.000000000000000000000000000001"},
      {100.0f, "100"},
      {10.5f, "10.5"},
      {2000.0f, "2000"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shortest(c.v), c.text) << c.v;
  // Nothing a report could give: an empty field, as for a figure the screen cannot show.
  EXPECT_EQ(Shortest(std::numeric_limits<float>::infinity()), "");
  EXPECT_EQ(Shortest(-std::numeric_limits<float>::infinity()), "");
  EXPECT_EQ(Shortest(std::numeric_limits<float>::quiet_NaN()), "");
  // Every figure reads back within half a unit of its sixth digit.
  for (float v : {1.0f / 7.0f, 98765.43f, 5.0e-4f / 3.0f, 4.2e12f}) {
    const double back = std::strtod(Shortest(v).c_str(), nullptr);
    EXPECT_LE(std::fabs(back - v), 0.5e-5 * std::fabs(v) + 1e-12 * std::fabs(v)) << Shortest(v);
  }
}

}  // namespace
}  // namespace vando
