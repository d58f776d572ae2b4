// The option, species and economics files when their names are no plain
// file, or hold a line without end: the run ends naming the file, and never
// blocks or fills the memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "driver/screens.h"
#include "econ/econ.h"
#include "stand/species_file.h"
#include "stand/test_folder.h"
#include "text/line_reader.h"

namespace vando {
namespace {
namespace fs = std::filesystem;

struct Reader {
  const char* file;
  void (*read)(Program&);
};

const Reader kReaders[] = {
    {"RUNOPT.DEF", [](Program& p) { RunOptionsMenu(p); }},
    {"ROVOZED.DAT",
     [](Program& p) {
       std::ofstream printer;
       LoadSpeciesTable(p, ".", printer);
     }},
    {"ECON.DEF", [](Program& p) { LoadEconDefaults(p); }},
};

// What the reader says, after it ended the run.
std::string Refusal(const Reader& r) {
  TestSession s(std::string(20, '\n'));
  EXPECT_THROW(r.read(s.p), ProgramExit) << r.file;
  return s.screen.str();
}

TEST(DataFiles, NamedPipeOrDeviceIsRefusedWithoutBeingRead) {
  struct Kind {
    const char* what;
    void (*make)(const char*);
    const char* upper;
    const char* lower;
  };
  const Kind kinds[] = {
      {"named pipe", [](const char* f) { ASSERT_EQ(mkfifo(f, 0600), 0); }, "A NAMED PIPE",
       "a named pipe"},
      {"link to /dev/zero", [](const char* f) { fs::create_symlink("/dev/zero", f); }, "A DEVICE",
       "a device"},
      {"folder", [](const char* f) { fs::create_directory(f); }, "A FOLDER", "a folder"},
  };
  for (const Kind& k : kinds) {
    for (const Reader& r : kReaders) {
      SCOPED_TRACE(std::string(r.file) + " as a " + k.what);
      TestFolder folder;
      k.make(r.file);
      const std::string said = Refusal(r);
      const std::string file = r.file;
      const std::string want =
          file == "ROVOZED.DAT"
              ? " ERROR OPENING \"ROVOZED.DAT\": IT IS " + std::string(k.upper) +
                    ", NOT A FILE.  PROGRAM ENDS.\n"
              : " Cannot read \"" + file + "\": it is " + k.lower + ", not a file.  Program ends.\n";
      EXPECT_NE(said.find(want.substr(1)), std::string::npos) << said;
      EXPECT_NE(said.find("Stop - Program terminated."), std::string::npos);
    }
  }
}

// A regular file of one endless line is read to the bound and refused
// with its line number.
TEST(DataFiles, LineWithoutEndIsRefusedAtTheBound) {
  const std::string endless(kMaxLineLength + 10, '7');
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.file);
    TestFolder folder;
    TestFolder::Write(r.file, endless);
    const std::string said = Refusal(r);
    const std::string bound = std::to_string(kMaxLineLength);
    EXPECT_NE(said.find("\"" + std::string(r.file) + "\" AT LINE 1:"), std::string::npos) << said;
    EXPECT_NE(said.find("the line is longer than " + bound + " characters"), std::string::npos)
        << said;
  }
}

}  // namespace
}  // namespace vando
