// Saved tree lists read back: random stands within a forester's bounds,
// grown one to three cycles, saved, read back and saved again, must give
// the same file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "growth/growth.h"
#include "stand/test_data.h"
#include "stand/tree_text.h"
#include "text/format.h"

namespace vando {
namespace {
namespace fs = std::filesystem;

struct Session : TestSession {
  Session() : TestSession("") {}
};

const SpeciesTable& Species() { return SpeciesOf(kFixtureSpecies); }

// A tree list file of `count` records (0: a random count up to 200): DBH
// 1-60 in, trees per acre 0.1-4000, crown codes 0-10 (0: predicted), site
// indices 20-150, years 1900-2200, ages 0-500; mostly live records, some
// marked, cut or dead.
std::string RandomTreeList(std::mt19937& rng, const SpeciesTable& sp, int count) {
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // A real with one decimal, as the file holds it.
  auto tenths = [&](int lo, int hi) { return static_cast<float>(uniform(lo * 10, hi * 10)) / 10; };
  if (count == 0) count = uniform(1, kMaxTrees);
  std::ostringstream f;
  f << A("ROUND TRIP", 16) << A("RANDOM", 8) << I(uniform(1900, 2200), 8) << I(uniform(0, 500), 8)
    << I(uniform(1, kGroups), 8) << I(uniform(0, 1), 8) << I(count, 8) << "\n";
  for (int g = 1; g <= kGroups; ++g) {
    f << I(uniform(20, 150), 4);
    if (g == 16 || g == kGroups) f << "\n";
  }
  const int status[] = {kLive, kLive, kLive, kLive, 6, 9, kCut, kDead};
  const int klass[] = {20, 20, 30, 40};
  for (int i = 1; i <= count; ++i) {
    const int keld = sp.keld[uniform(0, sp.NSPEC - 1)];
    f << I(i, 4) << I(GroupOfKeld(sp, keld), 4) << I(keld, 4) << F(tenths(1, 60), 6, 1)
      << F(static_cast<float>(uniform(0, 10)), 6, 1) << F(uniform(1, 40000) / 10.0f, 8, 1)
      << I(status[uniform(0, 7)], 4) << I(klass[uniform(0, 3)], 4) << "\n";
  }
  return f.str();
}

bool Read(Session& s, const std::string& text) {
  s.p.sp = Species();
  s.p.hdr.fileName = "ROUND.DAT";
  return ReadTreeListText(s.p, text);
}

TEST(TreeListRoundTrip, GrownStandsReadBackAsSaved) {
  const int intervals[][2] = {{5, 10}, {1, 1}, {2, 10}, {10, 10}, {3, 7}};
  for (unsigned seed = 1; seed <= 120; ++seed) {
    std::mt19937 rng(seed);
    // Every tenth list is full.
    const int count = seed % 10 == 0 ? kMaxTrees : 0;
    const std::string original = RandomTreeList(rng, Species(), count);
    Session grown;
    ASSERT_TRUE(Read(grown, original)) << "seed " << seed << "\n" << grown.screen.str();
    Program& p = grown.p;
    if (count == kMaxTrees) {
      ASSERT_EQ(p.trees.NUMTRS, kMaxTrees);
    }
    const auto& [A, B] = intervals[seed % 5];
    p.opt.A = A;
    p.opt.B = B;
    p.st.NCLASS = 5;
    p.st.classLimit = {3, 5, 11, 17, kOpenClass};
    const int cycles = 1 + static_cast<int>(seed % 3);
    for (int c = 0; c < cycles; ++c) {
      for (auto& g : p.st.mortTPA) g.fill(0);
      for (auto& g : p.st.mortBA) g.fill(0);
      ++p.st.cycle;
      GrowCycle(p);
    }
    if (p.trees.NUMTRS == 0) continue;
    const std::string first = TreeListText(p);
    Session back;
    ASSERT_TRUE(Read(back, first)) << "seed " << seed << "\n" << back.screen.str() << first;
    EXPECT_EQ(TreeListText(back.p), first) << "seed " << seed;
  }
}

}  // namespace
}  // namespace vando
