// Rewriting files in a folder that refuses new files.
#include "stand/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "stand/test_folder.h"

namespace vando {
namespace {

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

}  // namespace
}  // namespace vando
