// Rewriting files in a folder that refuses new files.
#include "stand/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <iostream>

#include "driver/screens.h"
#include "driver/test_folder.h"

namespace vando {
namespace {

// Runs `body` where the current folder (mode 0555) refuses new files: as
// ourselves, or, for root whom modes do not stop, in a child process as
// the user nobody. Returns what `body` returns (0..255).
int InClosedFolder(const std::function<int()>& body) {
  chmod(".", 0555);
  int result;
  if (getuid() != 0) {
    result = body();
  } else {
    pid_t pid = fork();
    if (pid == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(250);
      _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result = WIFEXITED(status) ? WEXITSTATUS(status) : 251;
  }
  chmod(".", 0755);
  return result;
}

TEST(WriteFileAtomically, FolderThatRefusesNewFiles) {
  struct Case { const char* file; int mode; int err; const char* after; } cases[] = {
      {"WRITABLE.DAT", 0666, 0, "new\n"},       // rewritten in place
      {"READONLY.DAT", 0444, EACCES, "old\n"},  // left as it was
      {"MISSING.DAT", 0, EACCES, nullptr},      // not created
  };
  for (const auto& c : cases) {
    TestFolder f;
    if (c.after) {
      TestFolder::Write(c.file, "old\n");
      chmod(c.file, static_cast<mode_t>(c.mode));
    }
    EXPECT_EQ(InClosedFolder([&] { return WriteFileAtomically(c.file, "new\n"); }), c.err)
        << c.file;
    if (c.after) {
      EXPECT_EQ(TestFolder::Read(c.file), c.after) << c.file;
    } else {
      EXPECT_FALSE(std::filesystem::exists(c.file));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), c.after ? 1 : 0)
        << "no temporary file is left";
  }
}

const char* kOptions =
    "      5     10      1      0      0      0      0      0      0      0\n"
    " 1\n"
    "10000.0    0.0    0.0    0.0    0.0\n";

// Leaving the options menu says why RUNOPT.DEF could not be rewritten.
TEST(WriteFileAtomically, OptionFileThatCannotBeRewrittenIsNamedWithTheCause) {
  TestFolder f;
  TestFolder::Write("RUNOPT.DEF", kOptions);
  chmod("RUNOPT.DEF", 0444);
  int result = InClosedFolder([] {
    TestSession s("Z\n");
    try {
      RunOptionsMenu(s.p);
    } catch (const ProgramExit&) {
      if (s.screen.str().find("Cannot rewrite \"RUNOPT.DEF\": Permission denied.  Program ends.\n"
                              "Stop - Program terminated.\n") != std::string::npos)
        return 0;
    }
    std::cerr << s.screen.str();
    return 1;
  });
  EXPECT_EQ(result, 0);
  // Writable, the same file is rewritten in place and the menu returns.
  chmod("RUNOPT.DEF", 0666);
  EXPECT_EQ(InClosedFolder([] {
              TestSession s("C\n3\nZ\n");
              RunOptionsMenu(s.p);
              return 0;
            }),
            0);
  EXPECT_EQ(TestFolder::Read("RUNOPT.DEF").substr(14, 7), "      3");
}

}  // namespace
}  // namespace vando
