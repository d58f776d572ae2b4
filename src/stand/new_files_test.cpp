#include "stand/new_files.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "stand/test_folder.h"

namespace vando {
namespace {

namespace fs = std::filesystem;

std::size_t Entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// A base is taken only when none of its files exists (a link, even one to
// nothing, counts); nothing that was there is touched.
TEST(NewFiles, NeverReplaceAndTakeWholeSetsOnly) {
  TestFolder folder;
  TestFolder::Write("chart.svg", "old");
  TestFolder::Write("chart-2.png", "old");
  fs::create_symlink("nowhere", "chart-3.svg");
  NewFilesWritten made = WriteNewFiles(".", "chart", {{".svg", "<svg/>"}, {".png", "png"}});
  ASSERT_EQ(made.base, "chart-4") << made.Why();
  EXPECT_FALSE(fs::exists("chart.png"));    // not left by the refused base
  EXPECT_FALSE(fs::exists("chart-2.svg"));
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_EQ(TestFolder::Read("chart.svg"), "old");
  EXPECT_EQ(TestFolder::Read("chart-4.svg"), "<svg/>");
  EXPECT_EQ(TestFolder::Read("chart-4.png"), "png");
  EXPECT_EQ(Entries("."), 5u) << "no temporary is left";
  made = WriteNewFiles("no-such-folder", "chart", {{".png", "png"}});
  EXPECT_TRUE(made.base.empty());
  EXPECT_EQ(made.Why(), "no-such-folder/chart.png: No such file or directory");
  // A name longer than a file system takes is named at once, not tried
  // under 999 numbers.
  made = WriteNewFiles(".", std::string(260, 'n'), {{".png", "png"}});
  EXPECT_EQ(made.error, ENAMETOOLONG);
  EXPECT_EQ(Entries("."), 5u);
}

// Where the files cannot be written whole (no free inode, no free block),
// none is left, not half a file nor a temporary, and the reason is named.
TEST(NewFiles, FullFileSystemLeavesNothing) {
  for (const bool blocks : {true, false}) {
    TestFolder f;
    SmallFileSystem small("full", "size=64k,nr_inodes=16");
    if (!small.skipped.empty()) GTEST_SKIP() << small.skipped;
    if (blocks) {
      small.Fill();
      for (int i = 0; i < 3; ++i) fs::remove("full/inode-" + std::to_string(i));
    } else {
      small.Fill(false);
    }
    const std::size_t before = Entries("full");
    const NewFilesWritten made = WriteNewFiles("full", "chart", {{".svg", "<svg/>"}, {".png", std::string(8192, 'p')}});
    EXPECT_TRUE(made.base.empty());
    EXPECT_EQ(made.error, ENOSPC) << made.Why();
    EXPECT_EQ(made.failed, "full/chart.svg");
    EXPECT_EQ(Entries("full"), before) << "nothing is left";
  }
}

}  // namespace
}  // namespace vando
