#include "stand/new_files.h"

#include <gtest/gtest.h>

#include "stand/test_folder.h"

namespace vando {
namespace {

// A base is taken only when none of its files exists (a link, even one to
// nothing, counts); a half-made set is taken back, and nothing that was
// there is touched.
TEST(NewFiles, NeverReplaceAndTakeWholeSetsOnly) {
  TestFolder folder;
  TestFolder::Write("chart.svg", "old");
  TestFolder::Write("chart-2.png", "old");
  std::filesystem::create_symlink("nowhere", "chart-3.svg");
  std::string error;
  NewFiles made = CreateNewFiles(".", "chart", {".svg", ".png"}, error);
  ASSERT_EQ(made.base, "chart-4") << error;
  ASSERT_EQ(made.files.size(), 2u);
  for (std::FILE* f : made.files) std::fclose(f);
  EXPECT_FALSE(std::filesystem::exists("chart.png"));    // not left by the refused base
  EXPECT_FALSE(std::filesystem::exists("chart-2.svg"));  // taken back
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
  EXPECT_TRUE(std::filesystem::exists("chart-4.svg"));
  EXPECT_TRUE(std::filesystem::exists("chart-4.png"));
  made = CreateNewFiles("no-such-folder", "chart", {".png"}, error);
  EXPECT_TRUE(made.base.empty());
  EXPECT_NE(error.find("no-such-folder/chart.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace vando
