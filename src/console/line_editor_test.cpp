#include "console/line_editor.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <vector>

namespace vando {
namespace {

// Stands in for the terminal editor: hands out lines and records what the
// console told it about each question.
struct ScriptedSource : LineSource {
  std::deque<std::string> lines;
  std::vector<Answer> kinds;
  std::vector<std::string> shown;
  bool Read(Answer kind, std::string_view s, std::string& line) override {
    kinds.push_back(kind);
    shown.emplace_back(s);
    if (lines.empty()) return false;
    line = lines.front();
    lines.pop_front();
    return true;
  }
};

struct EditedConsole {
  std::istringstream keyboard{"never read\n"};
  std::ostringstream screen;
  Console con{keyboard, screen, true};
  ScriptedSource source;
  EditedConsole() { con.AttachLineSource(&source); }
};

TEST(LineEditor, EachQuestionNamesItsKindAndTheTextOnItsLine) {
  EditedConsole e;
  e.source.lines = {"x", "y", "", "12"};
  e.con.Say(" a report line");
  EXPECT_TRUE(AskYesNo(e.con, "0Go on? (Y/N) "));
  int v = 7;
  e.con.Ask(" HOW MANY");
  e.con.Ask(" TREES?  ");  // continues the open line, its first character shown
  ReadInt(e.con, v);
  EXPECT_EQ(v, 7);
  ReadInt(e.con, v);  // after a blank answer the question's line is gone
  EXPECT_EQ(v, 12);
  const std::vector<Answer> kinds = {Answer::Letter, Answer::Letter, Answer::Number,
                                     Answer::Number};
  EXPECT_EQ(e.source.kinds, kinds);
  ASSERT_EQ(e.source.shown.size(), 4u);
  EXPECT_EQ(e.source.shown[0], "Go on? (Y/N) ");
  EXPECT_EQ(e.source.shown[1], "\"X\" IS NOT ONE OF YOUR CHOICES.  TRY AGAIN:  ");
  EXPECT_EQ(e.source.shown[2], "HOW MANY TREES?  ");
  EXPECT_EQ(e.source.shown[3], "");
  // The editor echoes on the terminal itself: answers are not written again.
  EXPECT_EQ(e.screen.str().find("12"), std::string::npos);
  EXPECT_EQ(e.keyboard.tellg(), 0);
}

TEST(LineEditor, EndOfInputFromTheEditorEndsTheProgram) {
  EditedConsole e;
  e.con.Ask(" Name:  ");
  try {
    e.con.ReadLine(Answer::FileName);
    FAIL() << "no end";
  } catch (const ProgramExit& x) {
    EXPECT_EQ(x.status, 1);
  }
  EXPECT_NE(e.screen.str().find("End of keyboard input.  Program ends."), std::string::npos);
}

TEST(LineEditor, ControlCharactersNeverReachAnAnswer) {
  EXPECT_EQ(WithoutControls("OAKHICK.DAT"), "OAKHICK.DAT");
  EXPECT_EQ(WithoutControls("\x1b[5~12"), "[5~12");
  EXPECT_EQ(WithoutControls("a\tb\x7f\x01"), "ab");
  EXPECT_EQ(WithoutControls(""), "");
}

TEST(LineEditor, NoEditorWhenTheKeyboardIsNotATerminal) {
  // ctest runs with its input from a pipe or a file.
  if (isatty(0) != 0) GTEST_SKIP() << "standard input is a terminal";
  EXPECT_EQ(TerminalLineEditor(), nullptr);
}

}  // namespace
}  // namespace vando
