#include "plan/condition.h"

#include <gtest/gtest.h>

namespace vando {
namespace {

// A stand 40 years old in 2034 (cycle 1), 112.5 % stocked.
StepFigures Stand() {
  StepFigures f;
  f[Figure::Year] = 2034;
  f[Figure::Age] = 40;
  f[Figure::Cycle] = 1;
  f[Figure::Tpa] = 310;
  f[Figure::Ba] = 96.5f;
  f[Figure::Qmd] = 7.6f;
  f[Figure::Stocking] = 112.5f;
  f[Figure::BLineBa] = 64.5f;
  f[Figure::Sdi] = 205;
  f[Figure::Cuft] = 1850;
  f[Figure::Bdft] = 0;
  return f;
}

TEST(Condition, GoodConditionsAndTheirValues) {
  struct Case {
    const char* text;
    bool holds;
  } cases[] = {
      {"stocking > 100", true},
      {"stocking > 100 and age >= 30", true},
      {"stocking > 100 and age >= 41", false},
      {"stocking>100 and age>=41 or cycle == 1", true},    // and binds closer than or
      {"stocking > 100 and (age >= 41 or cycle == 1)", true},
      {"stocking > 100 and (age >= 41 or cycle == 2)", false},
      {"not stocking > 100", false},
      {"not (ba < 50 or tpa < 100)", true},
      {"not not year == 2034", true},
      {"ba > b_line_ba", true},
      {"qmd < 7.6", false},
      {"qmd <= 7.6", true},
      {"bdft != 0", false},
      {"bdft == 0 and cuft > 1000.5", true},
      {"sdi >= 205 and sdi <= 205", true},
      {"-1 < age", true},
      {"100 < stocking", true},
      {"  ((stocking > 100))  ", true},
      {"year > 2030 and year < 2040 and cycle != 0", true},
  };
  for (const Case& c : cases) {
    ConditionError e;
    const auto cond = Condition::Parse(c.text, e);
    ASSERT_TRUE(cond) << c.text << ": column " << e.column << ": " << e.message;
    EXPECT_EQ(cond->Holds(Stand()), c.holds) << c.text;
  }
}

TEST(Condition, BadConditionsNameTheColumnAndWhatWasExpected) {
  struct Case {
    const char* text;
    int column;
    const char* message;
  } cases[] = {
      {"", 1, "expected a condition, found nothing"},
      {"stocking", 9, "expected a comparison (<, <=, >, >=, ==, !=), found the end of the condition"},
      {"stocking = 100", 10, "expected a comparison (<, <=, >, >=, ==, !=), found \"=\""},
      {"stockng > 100", 1,
       "\"stockng\" is no figure of a stand; known: year, age, cycle, tpa, ba, qmd, stocking, "
       "b_line_ba, sdi, cuft, bdft"},
      {"stocking > 100 and", 19, "expected a figure of the stand or a number, found the end of the condition"},
      {"stocking > 100 age > 3", 16, "expected \"and\", \"or\" or the end of the condition, found \"age\""},
      {"(stocking > 100", 16, "expected \")\", found the end of the condition"},
      {"stocking > 100)", 15, "expected \"and\", \"or\" or the end of the condition, found \")\""},
      {"age > 1.2.3", 7, "expected a figure of the stand or a number, found \"1.2.3\""},
      {"age > 30 < 40", 10, "expected \"and\", \"or\" or the end of the condition, found \"<\""},
      {"age > and", 7, "expected a figure of the stand or a number, found \"and\""},
      {"age >= 3 & ba > 1", 10, "expected \"and\", \"or\" or the end of the condition, found \"&\""},
      {"not", 4, "expected a figure of the stand or a number, found the end of the condition"},
      {"(age > 1) > 2", 11, "expected \"and\", \"or\" or the end of the condition, found \">\""},
  };
  for (const Case& c : cases) {
    ConditionError e;
    EXPECT_FALSE(Condition::Parse(c.text, e)) << c.text;
    EXPECT_EQ(e.column, c.column) << c.text;
    EXPECT_EQ(e.message, c.message) << c.text;
  }
}

TEST(Condition, NestingHasALimitSoThatNoInputRunsDeep) {
  std::string deep;
  for (int i = 0; i < 32; ++i) deep += "(";
  deep += "age > 1";
  for (int i = 0; i < 32; ++i) deep += ")";
  ConditionError e;
  EXPECT_FALSE(Condition::Parse(deep, e));
  EXPECT_EQ(e.message, "the condition nests more than 32 deep");
  EXPECT_EQ(e.column, 33);
  // Just within the limit, and right-nested so that values wait on each level.
  std::string right = "age > 1";
  for (int i = 0; i < 31; ++i) right = "age > 1 or (age < 1 and " + right + ")";
  const auto c = Condition::Parse(right, e);
  ASSERT_TRUE(c) << e.message;
  EXPECT_TRUE(c->Holds(Stand()));
}

TEST(Condition, FiguresOfNamesEachFigureOnceWithItsValue) {
  ConditionError e;
  const auto c = Condition::Parse("stocking > 100 and age >= 30 or stocking < 20", e);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->FiguresOf(Stand()), "age 40, stocking 112.5");
}

}  // namespace
}  // namespace vando
