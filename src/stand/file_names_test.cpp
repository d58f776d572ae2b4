// The checks on typed file names, and the two questions that ask for one.
#include "stand/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "stand/test_folder.h"
#include "stand/tree_file.h"

namespace vando {
namespace {
namespace fs = std::filesystem;

// Names count as program files by what they resolve to in the working folder, so sub/../Lpt1 is
// the printer file while sub/LPT1 is not.
TEST(FileNames, ProgramFilesWhateverTheirSpelling) {
  TestFolder f;
  for (const char* own : {"LPT1", "RUNOPT.DEF", "ROVOZED.DAT"}) TestFolder::Write(own, "x\n");
  fs::create_directory("sub");
  // PRINTOUT is on no list of names; it must be refused because the link leads to LPT1.
  fs::create_symlink("LPT1", "PRINTOUT");
  // Econ.Def is never written here, so a program file's name counts even before the file exists.
  // LPT1.DAT shows that the whole name is compared, not its stem.
  struct Case { std::string name; bool own; } cases[] = {
      {"LPT1", true},          {"lpt1", true},          {"./LPT1", true},
      {"sub/../Lpt1", true},   {(f.dir / "LPT1").string(), true},
      {"runopt.def", true},    {"ROVOZED.DAT", true},   {"Econ.Def", true},
      {"PRINTOUT", true},      {"sub/LPT1", false},     {"SAVED.DAT", false},
      {"LPT1.DAT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsProgramFile(c.name), c.own) << c.name;
}

TEST(FileNames, ControlCharactersAndKindsOfFile) {
  // The length 3 keeps the NUL inside the string; without it the name would end as a harmless "A".
  EXPECT_TRUE(HasControlCharacter(std::string("A\0B", 3)));
  EXPECT_TRUE(HasControlCharacter("A\tB"));
  EXPECT_TRUE(HasControlCharacter("A\x1b[2J"));
  EXPECT_TRUE(HasControlCharacter("A\x7f"));
  EXPECT_FALSE(HasControlCharacter("MY STAND.DAT"));
  // These bytes are negative where char is signed, so a plain signed comparison with the space
  // would wrongly refuse them.
  EXPECT_FALSE(HasControlCharacter("\xc3\xa9T\xc3\xa9.DAT"));  // letters beyond ASCII are fine

  TestFolder f;
  TestFolder::Write("PLAIN.DAT", "x\n");
  fs::create_directory("FOLDER");
  ASSERT_EQ(mkfifo("PIPE", 0600), 0);
  EXPECT_EQ(NotAPlainFile("PLAIN.DAT"), "");
  EXPECT_EQ(NotAPlainFile("MISSING.DAT"), "");
  EXPECT_EQ(NotAPlainFile("FOLDER"), "A FOLDER");
  EXPECT_EQ(NotAPlainFile("PIPE"), "A NAMED PIPE");
  EXPECT_EQ(NotAPlainFile("/dev/null"), "A DEVICE");
}

// A list of one tree. The two rows of numbers hold 16 and 15 values, 31 together, as many as
// kGroups.
const char* kList =
    "PROPERTY        STAND       2020      40       1       0       1\n"
    "  60   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "   1   0 101  10.0   4.0    50.0   1  20\n";

// Names that are no plain file, or hold a control character, are refused
// at the tree list question and asked again; a named pipe is never opened.
TEST(FileNames, TreeListQuestionRefusesWhatIsNoPlainFile) {
  TestFolder f;
  TestFolder::Write("TREES.DAT", kList);
  fs::create_directory("FOLDER");
  ASSERT_EQ(mkfifo("PIPE", 0600), 0);
  // Each refused name is followed by an empty line that answers the try-again pause. The array's
  // size less its terminator keeps the NUL within TREES\0.DAT, where a plain C string would end
  // the keys early.
  static const char keys[] = "/dev/null\n\nPIPE\n\nFOLDER\n\nTREES\0.DAT\n\nTREES.DAT\nN\n";
  TestSession s(std::string(keys, sizeof keys - 1));
  ReadTreeList(s.p);
  const std::string screen = s.screen.str();
  // The refused names are shown padded to 32 characters: PIPE is followed by 28 spaces before the
  // closing quote.
  for (const char* shown : {
           "\"/dev/null                       \" IS A DEVICE, NOT A TREE LIST FILE.\n"
           "Press <ENTER> and try again:",
           "\"PIPE                            \" IS A NAMED PIPE, NOT A TREE LIST FILE.\n",
           "\"FOLDER                          \" IS A FOLDER, NOT A TREE LIST FILE.\n",
           "A FILE NAME MUST NOT HOLD A CONTROL CHARACTER.\nPress <ENTER> and try again:",
           "Tree list file is \"TREES.DAT"})
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
  // One tree read shows that the refusals left the question able to take a good name.
  EXPECT_EQ(s.p.trees.NUMTRS, 1);
}

}  // namespace
}  // namespace vando
