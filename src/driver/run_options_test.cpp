// The run options menu and RUNOPT.DEF, in a folder of their own.
#include <gtest/gtest.h>

#include "driver/screens.h"
#include "stand/test_folder.h"

namespace vando {
namespace {

using Folder = TestFolder;
using Session = TestSession;

// A valid file that the cases below damage one field at a time: A = 5, B = 10, one cycle, and
// three classes with limits 5.0, 11.0 and 10000.0. The third limit fills its field and touches the
// second.
const std::string kGood =
    "      5     10      1      0      0      0      0      0      0      0\n"
    " 3\n"
    "    5.0   11.010000.0    0.0    0.0\n";

// Overwrites as many characters as the field has, so all later columns keep their places. `at`
// counts from 0: 7 is the start of columns 8-14, option B. A field of the wrong width would damage
// its neighbour too.
std::string With(std::string text, std::size_t at, const std::string& field) {
  return text.replace(at, field.size(), field);
}

// Line 3 starts after the ten 7-column options and the 2-column count.
constexpr std::size_t kLine3 = 71 + 3;

// Each case breaks one rule and expects the message to name the option or limit, its columns, the
// value found and the rule. With B = 3 the message names A, because both values are within their
// own ranges and A is the first to fail against the other.
TEST(RunOptionsFile, ValuesOutsideTheMenuRulesEndTheRun) {
  struct Case { std::string text, message; } cases[] = {
      {With(kGood, 7, "     -1"),
       "option B in columns 8-14 is -1;\nit must be 1 to 999 and not less than option A"},
      {With(kGood, 7, "      3"),
       "option A in columns 1-7 is 5;\nit must be 1 to 10 and not more than option B"},
      {With(kGood, 7, "   1000"),
       "option B in columns 8-14 is 1000;\nit must be 1 to 999 and not less than option A"},
      {With(kGood, 14, "    100"), "option C in columns 15-21 is 100;\nit must be 0 to 99"},
      {With(kGood, 14, "     -1"), "option C in columns 15-21 is -1;\nit must be 0 to 99"},
      {With(kGood, 21, "      2"), "option D in columns 22-28 is 2;\nit must be 0 or 1"},
      {With(kGood, 35, "     11"), "option F in columns 36-42 is 11;\nit must be 0 to 10"},
      {With(kGood, 49, "      3"), "option H in columns 50-56 is 3;\nit must be 0 to 2"},
      {With(kGood, 56, "      4"), "option I in columns 57-63 is 4;\nit must be 0 to 3"},
      {With(kGood, 63, "      7"), "option J in columns 64-70 is 7;\nit must be 0 or 1"},
      {With(kGood, kLine3, "   1e30"),
       "class limit 1 in columns 1-7 is \"1e30\";\nit must be 0.0 to 10000.0"},
      {With(kGood, kLine3 + 7, "    4.0"),
       "class limit 2 in columns 8-14 is \"4.0\";\nthe limits in use must rise and stay below "
       "10000.0"},
      {With(kGood, kLine3 + 14, " 9000.0"),
       "class limit 3 in columns 15-21 is \"9000.0\";\nthe last limit in use must be 10000.0"},
      {With(kGood, kLine3 + 28, "   -1.0"),
       "class limit 5 in columns 29-35 is \"-1.0\";\nit must be 0.0 to 10000.0"},
      // Held to one decimal, as written back, 0.01 is no limit above 0.0.
      {With(kGood, kLine3, "   0.01"),
       "class limit 1 in columns 1-7 is \"0.01\";\nthe limits in use must rise and stay "
       "below 10000.0"},
  };
  for (const auto& c : cases) {
    Folder f;
    Folder::Write("RUNOPT.DEF", c.text);
    // The Z is not consumed: the file is refused before the menu asks for a letter.
    Session s("Z\n");
    EXPECT_THROW(RunOptionsMenu(s.p), ProgramExit) << c.message;
    const std::string screen = s.screen.str();
    const char* line = c.message.rfind("class", 0) == 0 ? "3" : "1";
    EXPECT_NE(screen.find(std::string("ERROR READING \"RUNOPT.DEF\" AT LINE ") + line + ":\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find(c.message + ".  Program ends."), std::string::npos) << screen;
    EXPECT_EQ(Folder::Read("RUNOPT.DEF"), c.text) << "the file is left as it was";
  }
}

TEST(RunOptionsFile, GoodFileIsWrittenBackUnchanged) {
  Folder f;
  Folder::Write("RUNOPT.DEF", kGood);
  Session s("Z\n");
  RunOptionsMenu(s.p);
  EXPECT_EQ(Folder::Read("RUNOPT.DEF"), kGood);
  EXPECT_EQ(s.p.st.NCLASS, 1);
}

// Values above what their fields hold are refused with the option's own
// message and then ours; nothing reaches the file.
TEST(RunOptionsMenu, LargeValuesAreRefused) {
  // The keys give the option letter, the value, an empty line for the pause after the refusal, and
  // Z. In the class cases an empty line first ends the list of limits and another answers the
  // pause.
  struct Case { std::string keys, shown; } cases[] = {
      {"B\n1000\n\nZ\n",
       "\n\nYEARS IN GROWTH CYCLE MUST BE GREATER THAN OR EQUAL TO THE NUMBER OF YEARS\n"
       "IN A PROJECTION INTERVAL.\n"
       "YEARS IN GROWTH CYCLE MUST NOT BE MORE THAN 999.\n"
       "Press <ENTER> to continue:"},
      {"B\n2147483647\n\nZ\n", "YEARS IN GROWTH CYCLE MUST NOT BE MORE THAN 999.\n"},
      {"C\n100\n\nZ\n",
       "\n\nNUMBER OF CYCLES MUST BE GREATER THAN OR EQUAL TO 0.\n"
       "NUMBER OF CYCLES MUST NOT BE MORE THAN 99.\n"
       "Press <ENTER> to continue:"},
      {"C\n10000000\n\nZ\n", "NUMBER OF CYCLES MUST NOT BE MORE THAN 99.\n"},
      {"I\n3\n100000\n1e38\n\n\nZ\n",
       "DBH CLASS LIMITS MUST BE LESS THAN 10000.0.\nPLEASE REENTER THE UPPER LIMIT.\n"},
      {"I\n3\n10000\n\n\nZ\n",
       "DBH CLASS LIMITS MUST BE LESS THAN 10000.0.\nPLEASE REENTER THE UPPER LIMIT.\n"},
  };
  for (const auto& c : cases) {
    Folder f;
    Folder::Write("RUNOPT.DEF", kGood);
    Session s(c.keys);
    RunOptionsMenu(s.p);
    const std::string screen = s.screen.str();
    EXPECT_NE(screen.find(c.shown), std::string::npos) << c.keys << screen;
    std::string file = Folder::Read("RUNOPT.DEF");
    // An asterisk is the customary Fortran sign of a number too wide for its field.
    EXPECT_EQ(file.find('*'), std::string::npos) << file;
    if (c.keys[0] == 'I') {
      // No limit was accepted: one class, the open top class in slot 1.
      EXPECT_EQ(file.substr(71), " 1\n10000.0   11.010000.0    0.0    0.0\n");
    } else {
      EXPECT_EQ(file, kGood);
    }
    Session again("Z\n");
    RunOptionsMenu(again.p);  // the file reads back
  }
}

// The largest values the rules allow fit every field of the file.
TEST(RunOptionsMenu, LargestValuesReadBack) {
  Folder f;
  Folder::Write("RUNOPT.DEF", kGood);
  // A = 10 is accepted because B is still 10 in kGood; B is raised to 999 only afterwards. The
  // limit 9999.9 is the highest below the open class, and the empty line after it makes class 2
  // the open one.
  Session s("A\n10\nB\n999\nC\n99\nF\n10\nI\n3\n9999.9\n\n\nZ\n");
  RunOptionsMenu(s.p);
  // The limits run together without a blank, so the second session can separate them only by
  // column. Slot 3 still holds its former 10000.0, which lies past the count of 2.
  EXPECT_EQ(Folder::Read("RUNOPT.DEF"),
            "     10    999     99      0      0     10      0      0      3      0\n"
            " 2\n"
            " 9999.910000.010000.0    0.0    0.0\n");
  Session again("Z\n");
  RunOptionsMenu(again.p);
  EXPECT_EQ(again.p.opt.B, 999);
  EXPECT_EQ(again.p.st.NCLASS, 2);
  EXPECT_FLOAT_EQ(again.p.st.classLimit[0], 9999.9f);
}

const char* kOptions =
    "      5     10      1      0      0      0      0      0      0      0\n"
    " 1\n"
    "10000.0    0.0    0.0    0.0    0.0\n";

// Leaving the options menu says why RUNOPT.DEF could not be rewritten, and
// the file stays as it was: even one that could be written is not rewritten
// in place, where a full disk would cut it short.
TEST(RunOptionsFile, OneThatCannotBeRewrittenIsNamedWithTheCause) {
  for (int mode : {0444, 0666}) {
    TestFolder f;
    TestFolder::Write("RUNOPT.DEF", kOptions);
    chmod("RUNOPT.DEF", static_cast<mode_t>(mode));
    TestSession s("C\n3\nZ\n");
    EXPECT_EQ(EndsInClosedFolder([&] { RunOptionsMenu(s.p); }, s.screen,
                                 "Cannot rewrite \"RUNOPT.DEF\": Permission denied.  Program ends."),
              0)
        << mode;
    EXPECT_EQ(TestFolder::Read("RUNOPT.DEF"), kOptions) << mode;
  }
}

}  // namespace
}  // namespace vando
