// Files replaced whole or not at all: in a folder that refuses new files, on
// a full file system, at a planted link, beside a writer that was killed.
#include "stand/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "stand/test_folder.h"

namespace vando {
namespace fs = std::filesystem;
namespace {

std::size_t Entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(WriteFileAtomically, FolderThatRefusesNewFilesLeavesTheFileAsItWas) {
  struct Case { const char* file; int mode; } cases[] = {
      {"WRITABLE.DAT", 0666},  // once rewritten in place
      {"READONLY.DAT", 0444},
      {"MISSING.DAT", 0},
  };
  for (const auto& c : cases) {
    TestFolder f;
    if (c.mode) {
      TestFolder::Write(c.file, "old\n");
      chmod(c.file, static_cast<mode_t>(c.mode));
    }
    EXPECT_EQ(InClosedFolder([&] { return WriteFileAtomically(c.file, "new\n"); }), EACCES) << c.file;
    if (c.mode) {
      EXPECT_EQ(TestFolder::Read(c.file), "old\n") << c.file;
    } else {
      EXPECT_FALSE(fs::exists(c.file));
    }
    EXPECT_EQ(Entries("."), c.mode ? 1u : 0u) << "no temporary file is left";
  }
}

// On a file system with no free inode, or no free block, the file that was
// there stays whole. A rewrite in place once cut a list to the 4096 bytes
// of the one block it held.
TEST(WriteFileAtomically, FullFileSystemLeavesTheFileWhole) {
  const std::string old = "   1   1 101  10.0   4.0    50.0   1  20\n";
  std::string bigger;
  while (bigger.size() < 3 * 4096) bigger += old;
  struct Case { const char* what; bool fillBlocks; } cases[] = {
      {"no free inode and no free block", true},
      {"no free inode", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder f;
    SmallFileSystem small("full", "size=64k,nr_inodes=6");
    if (!small.skipped.empty()) GTEST_SKIP() << small.skipped;
    TestFolder::Write("full/LIST.DAT", old);
    small.Fill(c.fillBlocks);
    EXPECT_EQ(WriteFileAtomically("full/LIST.DAT", bigger), ENOSPC);
    EXPECT_EQ(TestFolder::Read("full/LIST.DAT"), old);
  }
}

// Streamed past the free space: the write fails, the file stays whole and
// the temporary goes.
TEST(FileReplacement, WriteThatFillsTheDiskLeavesTheFileWhole) {
  TestFolder f;
  SmallFileSystem small("full", "size=16k,nr_inodes=16");
  if (!small.skipped.empty()) GTEST_SKIP() << small.skipped;
  TestFolder::Write("full/COPY.CSV", "old\r\n");
  FileReplacement copy;
  ASSERT_EQ(copy.Begin("full/COPY.CSV"), 0);
  std::ostream out(&copy);
  for (int i = 0; i < 10000 && out; ++i) out << "a row of figures, " << i << "\r\n";
  EXPECT_EQ(copy.Commit(), ENOSPC);
  EXPECT_EQ(TestFolder::Read("full/COPY.CSV"), "old\r\n");
  EXPECT_EQ(Entries("full"), 1u) << "no temporary file is left";
}

// A link at the name is replaced, never written through; the replacement
// keeps the mode of the file it replaces.
TEST(FileReplacement, LinksAreReplacedAndModesKept) {
  TestFolder f;
  TestFolder::Write("victim", "theirs\n");
  fs::create_symlink("victim", "LINKED.DAT");
  fs::create_symlink("nowhere", "DANGLING.DAT");
  TestFolder::Write("PRIVATE.DAT", "old\n");
  chmod("PRIVATE.DAT", 0640);
  for (const char* name : {"LINKED.DAT", "DANGLING.DAT", "PRIVATE.DAT", "NEW.DAT"})
    EXPECT_EQ(WriteFileAtomically(name, "ours\n"), 0) << name;
  EXPECT_EQ(TestFolder::Read("victim"), "theirs\n");
  EXPECT_FALSE(fs::exists("nowhere"));
  for (const char* name : {"LINKED.DAT", "DANGLING.DAT", "PRIVATE.DAT", "NEW.DAT"}) {
    EXPECT_FALSE(fs::is_symlink(name)) << name;
    EXPECT_EQ(TestFolder::Read(name), "ours\n") << name;
  }
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat("PRIVATE.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(stat("NEW.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
  EXPECT_EQ(Entries("."), 5u) << "no temporary file is left";
}

// A new file is made only where nothing is: not over a file, nor over a
// link, even one to nothing.
TEST(WriteNewFile, NothingThatIsThereIsReplaced) {
  TestFolder f;
  TestFolder::Write("THERE.DAT", "old\n");
  fs::create_symlink("nowhere", "DANGLING.DAT");
  EXPECT_EQ(WriteNewFile("THERE.DAT", "new\n"), EEXIST);
  EXPECT_EQ(WriteNewFile("DANGLING.DAT", "new\n"), EEXIST);
  EXPECT_EQ(WriteNewFile("NEW.DAT", "new\n"), 0);
  EXPECT_EQ(TestFolder::Read("THERE.DAT"), "old\n");
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_EQ(TestFolder::Read("NEW.DAT"), "new\n");
  EXPECT_EQ(Entries("."), 3u) << "no temporary file is left";
}

// A writer's temporary is left alone while it writes, and removed once the
// writer was killed; nothing else is taken for one.
TEST(RemoveStaleTemporaries, OnlyWhatAKilledWriterLeft) {
  TestFolder f;
  int ready[2], stop[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(stop), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    FileReplacement half;
    half.Begin("LIST.DAT");
    half.sputn("   1   1 101", 12);
    half.pubsync();
    char c = 'r';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    if (read(stop[0], &c, 1) < 0) _exit(1);
    _exit(0);  // as a kill: no destructor removes the temporary
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  TestFolder::Write(".vando-charts", "a mark\n");
  TestFolder::Write(".vando-AB", "too short\n");
  fs::create_symlink("victim", ".vando-XYZ123");
  EXPECT_EQ(RemoveStaleTemporaries("."), 0) << "the writer is at work";
  EXPECT_EQ(write(stop[1], &c, 1), 1);
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(Entries("."), 4u);
  EXPECT_EQ(RemoveStaleTemporaries("."), 1);
  EXPECT_EQ(Entries("."), 3u);
  EXPECT_FALSE(fs::exists("LIST.DAT"));
  EXPECT_TRUE(fs::exists(".vando-charts"));
  for (int fd : {ready[0], ready[1], stop[0], stop[1]}) close(fd);
}

}  // namespace
}  // namespace vando
