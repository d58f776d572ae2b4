/*
 * Checks how a condition on a stand's figures is read and evaluated. Tables of texts go through
 * Condition::Parse; the accepted ones are evaluated with Holds against the one set of figures that
 * Stand() builds, and the refused ones must give an exact column and message. The remaining tests
 * fix the limits on nesting and length, and what FiguresOf and Text hand to the log. Messages and
 * columns are compared literally, so a change of wording in the parser has to be repeated here.
 */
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
  // As a float, 7.6 lies slightly below the double 7.6. The cases expect `qmd < 7.6` to be false
  // and `qmd <= 7.6` to be true, which holds only if the number in the text is rounded to a float
  // before the two are compared.
  f[Figure::Qmd] = 7.6f;
  f[Figure::Stocking] = 112.5f;
  f[Figure::BLineBa] = 64.5f;
  f[Figure::Sdi] = 205;
  f[Figure::Cuft] = 1850;
  f[Figure::Bdft] = 0;
  return f;
}

TEST(Condition, GoodConditionsAndTheirValues) {
  // A row gives a text and its truth for Stand(). For example, `not (stocking > 100 and age >=
  // 41)` is not (true and false), so true; if `not` took just the first comparison, the result
  // would be false.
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
      // not takes the comparison or the parentheses after it; and binds
      // closer than or, whatever the order they come in.
      {"not stocking > 100 and age >= 30", false},
      {"not (stocking > 100 and age >= 41)", true},
      {"not stocking < 100 or age > 99", true},
      {"cycle == 2 or not age > 99 and ba > 100", false},
      {"cycle == 2 or age < 99 and ba > 96 or tpa < 0", true},
      {"(cycle == 2 or age < 99) and (ba > 97 or tpa < 0)", false},
      // Numbers as a person writes them, in an exponent too.
      {"bdft < 1e3 and cuft > 1.8E3", true},
      {"cuft == 1.85e+3 and tpa == 3.1e2 and ba < .1e3", true},
      {"qmd > 76e-1 or qmd < -7.6E-1", false},
      {"ba > 96.49 and ba < 96.51 and .5 < 1. and -3 < -2.5", true},
      // Written over several lines of a TOML string.
      {"stocking > 100\n  and age >= 30\r\n", true},
  };
  for (const Case& c : cases) {
    ConditionError e;
    const auto cond = Condition::Parse(c.text, e);
    // ASSERT leaves the test at the first text that does not parse, so the line after it never
    // uses an empty result.
    ASSERT_TRUE(cond) << c.text << ": column " << e.column << ": " << e.message;
    EXPECT_EQ(cond->Holds(Stand()), c.holds) << c.text;
  }
}

TEST(Condition, BadConditionsNameTheColumnAndWhatWasExpected) {
  // Columns count from 1. An error at the end of the text names the column after the last
  // character: `stocking` has 8 characters, so 9. A malformed number is quoted whole and placed at
  // its start, as `1.2.3` at column 7. A control byte comes back as a visible escape.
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
      {"bdft > 1e", 8, "expected a figure of the stand or a number, found \"1e\""},
      {"bdft > 1e+", 8, "expected a figure of the stand or a number, found \"1e+\""},
      {"bdft > 1e10", 8, "expected a figure of the stand or a number, found \"1e10\""},
      {"bdft > +3", 8, "expected a figure of the stand or a number, found \"+\""},
      {"ba * 2 > 100", 4, "expected a comparison (<, <=, >, >=, ==, !=), found \"*\""},
      {"ba / 2 > 100", 4, "expected a comparison (<, <=, >, >=, ==, !=), found \"/\""},
      {"ba > 100 - 20", 10, "expected \"and\", \"or\" or the end of the condition, found \"-\""},
      {"ba > 100 AND age > 3", 10, "expected \"and\", \"or\" or the end of the condition, found \"AND\""},
      {"age > 1 \x07", 9, "expected \"and\", \"or\" or the end of the condition, found \"\\x07\""},
      {"Stocking > 100", 1,
       "\"Stocking\" is no figure of a stand; known: year, age, cycle, tpa, ba, qmd, stocking, "
       "b_line_ba, sdi, cuft, bdft"},
  };
  for (const Case& c : cases) {
    // Made anew for each text, so that a column or message left by the text before cannot satisfy
    // the checks.
    ConditionError e;
    EXPECT_FALSE(Condition::Parse(c.text, e)) << c.text;
    EXPECT_EQ(e.column, c.column) << c.text;
    EXPECT_EQ(e.message, c.message) << c.text;
  }
}

TEST(Condition, NestingHasALimitSoThatNoInputRunsDeep) {
  // The 32 parentheses fill columns 1 to 32, and the error stands at column 33, the first
  // character inside them. The text outside the parentheses counts as a level too, which is why 31
  // pairs pass below and 32 do not.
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
  // Each round adds 25 characters to the first 7, so 31 rounds give 782, well below the limit on
  // length. Only the nesting is tried here.
  for (int i = 0; i < 31; ++i) right = "age > 1 or (age < 1 and " + right + ")";
  const auto c = Condition::Parse(right, e);
  ASSERT_TRUE(c) << e.message;
  EXPECT_TRUE(c->Holds(Stand()));
}

// The text of a condition goes into the log line of every step it skips,
// in every stand and cycle: a condition is at most 1,000 characters.
TEST(Condition, AConditionIsAtMostAThousandCharacters) {
  std::string text = "age > 1";
  while (text.size() + 11 <= 1000) text += " or age > 1";
  // The loop stops at 7 + 90 * 11 = 997 characters, since another round would make 1008. Three
  // blanks fill the text to exactly 1000: they count towards the length but do not disturb the
  // parse.
  text.resize(1000, ' ');
  ConditionError e;
  const auto c = Condition::Parse(text, e);
  ASSERT_TRUE(c) << e.message;
  EXPECT_TRUE(c->Holds(Stand()));
  EXPECT_FALSE(Condition::Parse(text + "1", e));
  EXPECT_EQ(e.column, 1001);
  EXPECT_EQ(e.message, "the condition is 1001 characters long; a condition holds at most 1000");
  // This text breaks the nesting limit as well; the expected message shows that the length is
  // checked first.
  EXPECT_FALSE(Condition::Parse(std::string(1 << 20, '('), e));
  EXPECT_EQ(e.message, "the condition is 1048576 characters long; a condition holds at most 1000");
}

TEST(Condition, FiguresOfNamesEachFigureOnceWithItsValue) {
  ConditionError e;
  const auto c = Condition::Parse("stocking > 100 and age >= 30 or stocking < 20", e);
  ASSERT_TRUE(c);
  // stocking occurs twice in the text and is listed once, and age comes first although the text
  // names it second.
  EXPECT_EQ(c->FiguresOf(Stand()), "age 40, stocking 112.5");
  // The log names a condition on one line.
  const auto lines = Condition::Parse("\n  stocking > 100\n\tand  age >= 30\r\n", e);
  ASSERT_TRUE(lines) << e.message;
  // Line breaks, the tab and the doubled blank each become one blank, and those at both ends
  // disappear.
  EXPECT_EQ(lines->Text(), "stocking > 100 and age >= 30");
}

}  // namespace
}  // namespace vando
