// Saving the tree list at the end of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "driver/screens.h"
#include "stand/test_folder.h"
#include "stand/tree_file.h"

namespace vando {
namespace {

// One live record of a stand read from a file, as the reader leaves it.
void OneRecord(Program& p) {
  p.hdr.property = "PROPERTY";
  p.hdr.stand = "STAND";
  p.hdr.siteGroup = 1;
  p.st.year = 2020;
  p.st.age = 40;
  p.st.SITE.fill(60.0f);
  p.trees.NUMTRS = 1;
  TreeRecord& r = p.trees.at(1);
  r.SEQ = 1;
  r.GRP = 1;
  r.KELD = 101;
  r.STAT = kLive;
  r.CLAS = 20;
  r.DBH = 10.0f;
  r.CR = 4.0f;
  r.TPA = 50.0f;
}

// The save is refused before a name is asked, and nothing is written.
TEST(SaveTreeList, ListsThatCouldNotBeReadBackAreNotWritten) {
  struct Case { void (*spoil)(Program&); const char* why; } cases[] = {
      {[](Program& p) { p.trees.NUMTRS = 0; }, "IT HAS NO RECORDS."},
      {[](Program& p) { p.trees.at(1).DBH = 12345.0f; }, "RECORD 1: DBH 12345 IS ABOVE 999.9."},
  };
  for (const auto& c : cases) {
    TestFolder f;
    TestSession s("1\n\n2\n\n\n\n\n");  // the summary pauses
    OneRecord(s.p);
    c.spoil(s.p);
    EXPECT_NO_THROW(EndOfRunMenu(s.p)) << s.screen.str();
    const std::string screen = s.screen.str();
    EXPECT_NE(screen.find("\n\nTHE TREE LIST CANNOT BE WRITTEN SO THAT IT READS BACK:\n" +
                          std::string(c.why) + "\nPress <ENTER> to continue:"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Type a file name"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(f.dir));
  }
}

// D (or d) asks for the directory listing at the tree list question: a
// list saved as D could never be read by its name, so the name is refused
// and asked again.
TEST(SaveTreeList, TheDirectoryLetterIsNoName) {
  for (const char* d : {"D", "d", "D  "}) {
    SCOPED_TRACE(d);
    TestFolder f;
    TestSession s("1\n" + std::string(d) + "\nSAVED.DAT\n\n2\n\n\n\n\n");
    OneRecord(s.p);
    EXPECT_NO_THROW(EndOfRunMenu(s.p)) << s.screen.str();
    const std::string letter(1, d[0]);
    const std::string screen = s.screen.str();
    EXPECT_NE(screen.find("& press <ENTER>:  " + std::string(d) + "\n\"" + letter +
                          std::string(31, ' ') +
                          "\" IS THE ANSWER FOR A DIRECTORY LISTING.\n"
                          "A TREE LIST SAVED AS \"" + letter +
                          "\" COULD NOT BE READ BACK BY THAT NAME.\n\n"
                          "Type a file name for the tree list & press <ENTER>:  SAVED.DAT\n"),
              std::string::npos)
        << screen;
    EXPECT_FALSE(std::filesystem::exists("D"));
    EXPECT_FALSE(std::filesystem::exists("d"));
    EXPECT_TRUE(std::filesystem::exists("SAVED.DAT"));
  }
}

const char* kList =
    "PROPERTY        STAND       2020      40       1       0       1\n"
    "  60   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "   1   0 101  10.0   4.0    50.0   1  20\n";

// The save question refuses the program's own files and names that are no
// plain file, and asks again; the printout is untouched.
TEST(SaveTreeList, QuestionRefusesTheProgramsOwnFiles) {
  TestFolder f;
  TestFolder::Write("LPT1", "EARLIER PRINTOUT\n");
  TestFolder::Write("RUNOPT.DEF", "OPTIONS\n");
  TestSession s("1\nLPT1\n./runopt.def\n/dev/null\nSAVED\x01.DAT\nSAVED.DAT\n\n2\n\n\n\n\n");
  std::istringstream list(kList);
  ReadTreeListStream(s.p, list, false);
  EndOfRunMenu(s.p);
  const std::string screen = s.screen.str();
  for (const char* shown : {
           "\"LPT1                            \" IS ONE OF VANDO'S OWN FILES.\n"
           "A TREE LIST IS NOT WRITTEN OVER THE PRINTER, OPTION OR SPECIES FILES.\n",
           "\"./runopt.def                    \" IS ONE OF VANDO'S OWN FILES.\n",
           "\"/dev/null                       \" IS A DEVICE, NOT A FILE.\n",
           "A FILE NAME MUST NOT HOLD A CONTROL CHARACTER.\n",
           "Tree list has been written to \"SAVED.DAT"})
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
  EXPECT_EQ(TestFolder::Read("LPT1"), "EARLIER PRINTOUT\n");
  EXPECT_EQ(TestFolder::Read("RUNOPT.DEF"), "OPTIONS\n");
  EXPECT_EQ(TestFolder::Read("SAVED.DAT").substr(0, 20), "PROPERTY        STAN");
}

// On a file system with no free inode (and no free block) the list that is
// there stays whole, the failure is named with its cause and the name asked
// again. The list was once rewritten in place and cut to 4096 bytes.
TEST(SaveTreeList, FullFileSystemLeavesTheListThereWhole) {
  TestFolder f;
  SmallFileSystem small("full", "size=64k,nr_inodes=6");
  if (!small.skipped.empty()) GTEST_SKIP() << small.skipped;
  TestFolder::Write("full/OAK.DAT", kList);
  small.Fill();
  TestSession s("1\nfull/OAK.DAT\nY\nSAVED.DAT\n\n2\n\n\n\n\n");
  std::istringstream list(kList);
  ReadTreeListStream(s.p, list, false);
  // 150 records: more than the one block the old list holds.
  for (int i = 2; i <= 150; ++i) {
    s.p.trees.at(i) = s.p.trees.at(1);
    s.p.trees.at(i).SEQ = i;
    s.p.trees.at(i).DBH = 5.0f + 0.1f * static_cast<float>(i);
  }
  s.p.trees.NUMTRS = 150;
  EndOfRunMenu(s.p);
  const std::string screen = s.screen.str();
  EXPECT_NE(screen.find("ERROR OPENING \"full/OAK.DAT                    \".  IOSTAT=   28.\n"
                        "No space left on device.  The tree list was not written.\n\n"
                        "Type a file name for the tree list & press <ENTER>:  SAVED.DAT\n"
                        "Tree list has been written to \"SAVED.DAT"),
            std::string::npos)
      << screen;
  EXPECT_EQ(TestFolder::Read("full/OAK.DAT"), kList);
  EXPECT_GT(std::filesystem::file_size("SAVED.DAT"), 4096u);
}

}  // namespace
}  // namespace vando
