#include "manage/manage.h"

#include <gtest/gtest.h>

#include "reports/report_test_rig.h"

namespace vando {
namespace {

using testing::Rig;

// Species 110 (group PINE), 316 (RED MAPLE) and 802 (WHITE OAK), the rig's groups.
void Species(Rig& r) {
  SpeciesTable& sp = r.p.sp;
  sp.NSPEC = 3;
  const int keld[] = {110, 316, 802}, grp[] = {1, 3, 2};
  const char* name[] = {"SHORTLEAF PN", "RED MAPLE   ", "WHITE OAK   "};
  for (int i = 0; i < 3; ++i) {
    sp.keld[i] = keld[i];
    sp.grp[i] = grp[i];
    sp.name[i] = name[i];
  }
}

std::vector<int> Ordered(Rig& r, int mode) {
  TreeIndex index{};
  StartTreeIndex(r.p, index);
  OrderTreeIndex(r.p, mode, index);
  return std::vector<int>(index.begin(), index.begin() + r.p.trees.NUMTRS);
}

TEST(OrderTreeIndex, FollowsTheExchangeSequenceNotAStableSort) {
  Rig r;
  // SEQ numbers out of list order, to tell mode 1 from the identity.
  r.Add(3, 802, 5.0f, 10, 1, 20);
  r.Add(1, 802, 3.0f, 10, 1, 20);
  r.Add(4, 802, 5.0f, 10, 1, 20);
  r.Add(2, 802, 1.0f, 10, 1, 20);
  // By hand: mode 3 exchanges (1,2), (2,4), (1,2) -> 4 2 3 1; records 3
  // and 1 of equal DBH end reversed. Mode 2 exchanges (2,3) only.
  EXPECT_EQ(Ordered(r, 3), (std::vector<int>{4, 2, 3, 1}));
  EXPECT_EQ(Ordered(r, 2), (std::vector<int>{1, 3, 2, 4}));
  // SEQ 3 1 4 2: ascending SEQ visits records 2, 4, 1, 3.
  EXPECT_EQ(Ordered(r, 1), (std::vector<int>{2, 4, 1, 3}));
  EXPECT_EQ(Ordered(r, 0), (std::vector<int>{2, 4, 1, 3}));
}

struct PartialCase {
  float cut;
  int numtrs;        // after the cut
  float standTPA;    // record 1 afterwards
  int standSTAT;
  float cutTPA;      // the record carrying the cut
  std::string screen;
};

// Record 1: white oak, 10 in, 10 trees; one stem is 0.5454 sq ft.
TEST(CutPartial, SplitsOrCutsWhole) {
  const PartialCase cases[] = {
      {3.0f, 2, 7.0f, 1, 3.0f,
       "TREE  2,  WHITE OAK   , DBH= 10.0    CUT VALUES: TREES/AC=   3.0, BA/AC=   1.6\n"},
      {10.0f, 2, 0.0f, 1, 10.0f,
       "TREE  2,  WHITE OAK   , DBH= 10.0    CUT VALUES: TREES/AC=  10.0, BA/AC=   5.5\n"},
      {12.0f, 1, 10.0f, 2, 10.0f,
       "This tree has only   10.0 trees/ac.  All of it will be cut.\n"
       "TREE  1,  WHITE OAK   , DBH= 10.0    CUT VALUES: TREES/AC=  10.0, BA/AC=   5.5\n"},
  };
  for (const PartialCase& c : cases) {
    SCOPED_TRACE(c.cut);
    Rig r;
    r.Add(1, 802, 10.0f, 10, 1, 30);
    r.p.trees.at(1).CR = 4.0f;
    float ba = 5.454f, tpa = 10.0f;
    bool nothingCut = true;
    r.p.trees.Load(1);
    CutPartial(r.p, 1, c.cut, ba, tpa, nothingCut);
    EXPECT_EQ(r.out.str(), c.screen);
    EXPECT_FALSE(nothingCut);
    ASSERT_EQ(r.p.trees.NUMTRS, c.numtrs);
    const TreeRecord& stand = r.p.trees.at(1);
    EXPECT_FLOAT_EQ(stand.TPA, c.standTPA);
    EXPECT_NEAR(stand.BA, c.standTPA * 0.5454f, 1e-5f);
    EXPECT_EQ(stand.STAT, c.standSTAT);
    const TreeRecord& cut = r.p.trees.at(c.numtrs);
    EXPECT_EQ(cut.SEQ, c.numtrs);
    EXPECT_EQ(cut.STAT, kCut);
    EXPECT_EQ(cut.YRCUT, 2000);
    EXPECT_FLOAT_EQ(cut.TPA, c.cutTPA);
    EXPECT_EQ(cut.KELD, 802);
    EXPECT_EQ(cut.CLAS, 30);
    EXPECT_FLOAT_EQ(cut.DBH, 10.0f);
    EXPECT_FLOAT_EQ(cut.CR, 4.0f);
    EXPECT_NEAR(tpa, 10.0f - c.cutTPA, 1e-5f);
    EXPECT_NEAR(ba, 5.454f - c.cutTPA * 0.5454f, 1e-4f);
  }
}

TEST(CutPartial, FullListCutsNothing) {
  for (int G : {0, 1}) {
    SCOPED_TRACE(G);
    Rig r;
    for (int i = 1; i <= kMaxTrees; ++i) r.Add(i, 802, 10.0f, 10, 1, 20);
    r.p.opt.G = G;
    float ba = 1090.8f, tpa = 2000.0f;
    bool nothingCut = true;
    r.p.trees.Load(7);
    CutPartial(r.p, 7, 3.0f, ba, tpa, nothingCut);
    const std::string warning = "WARNING: Tree list full.  No more trees will be cut.\n";
    EXPECT_EQ(r.out.str(), G == 0 ? warning + "Press <ENTER> to continue:\n" : warning);
    EXPECT_EQ(r.prn.str(), G == 0 ? "" : warning);
    EXPECT_TRUE(nothingCut);
    EXPECT_EQ(r.p.trees.NUMTRS, kMaxTrees);
    EXPECT_FLOAT_EQ(r.p.trees.at(7).TPA, 10.0f);
    EXPECT_EQ(r.p.trees.at(7).STAT, kLive);
    EXPECT_FLOAT_EQ(tpa, 2000.0f);
  }
}

// Records given as KELD, DBH, TPA; all live, class 20; the stand totals
// set as the statistics before a menu pass would set them.
void Stand(Rig& r, std::initializer_list<std::array<float, 3>> recs) {
  Species(r);
  int seq = 0;
  for (const auto& x : recs) r.Add(++seq, static_cast<int>(x[0]), x[1], x[2], 1, 20);
  for (int k = 1; k <= r.p.trees.NUMTRS; ++k) {
    r.p.st.BATOT += r.p.trees.at(k).BA;
    r.p.st.totalTPA += r.p.trees.at(k).TPA;
  }
}

// 100.004544 sq ft and 376 trees: 16 in x 10 (13.96224), 12 in x 40
// (31.41504), 8 in x 100 (34.9056), 4 in x 226 (19.721664).
void Stand100(Rig& r) { Stand(r, {{802, 16, 10}, {802, 12, 40}, {802, 8, 100}, {802, 4, 226}}); }
// 47.12256 sq ft: oak 20 in x 10 (21.816), maple 16 in x 10 (13.96224),
// pine 12 in x 10 (7.85376), pine 8 in x 10 (3.49056).
void StandMixed(Rig& r) { Stand(r, {{802, 20, 10}, {316, 16, 10}, {110, 12, 10}, {110, 8, 10}}); }

struct ThinCase {
  const char* name;
  void (*stand)(Rig&);
  int I;                       // diameter class option
  const char* keys;            // from the menu letter on
  std::vector<float> tpa;      // every record afterwards
  std::vector<int> stat;
  std::string log;             // "" when nothing is recorded
};

// Hand figures (one stem: 16 in 1.396224, 12 in 0.785376, 8 in 0.349056,
// 20 in 2.1816 sq ft):
// - above to 80: 16 in cut whole (86.042304 left, excess 6.042304 + 0.1
//   below 31.41504), 12 in split: 6.042304 / 0.785376 = 7.6935175 cut.
// - the same with 100 trees as well: the split follows the basal area and
//   the trees end at 358.3, far below 100 + 0.1 not being reached first.
// - below to 80 and 150 trees: 4 in cut whole leaves 80.28 sq ft and 150
//   trees, and the trees target stops the thinning.
// - favored oak (most), then maple, to 10: pass 1 cuts the pines (35.7782
//   left), pass 2 the maple (21.816), pass 3 splits the oak: 11.816 /
//   2.1816 = 5.4162083 cut.
// - reserved maple, list order, limits 12 .. none: oak and the 12 in pine
//   go, 47.12256 - 21.816 - 7.85376 = 17.4528 left.
// - upper limit 12.04 is used as 12.0, so the 12 in record stays; 6.05 is
//   6.1: only the 8 in record goes (65.099 left).
// - class 2 (5.0-10.9) to 20: 8 in split, 14.9056 / 0.349056 = 42.702604.
// - class 3 (11.0 +) to 20 trees in list order: 16 in whole (40 left, 30
//   excess), then 20 of the 12 in; 15.70752 sq ft left.
const ThinCase kThinCases[] = {
    {"above_to_80", Stand100, 0, "B\nA\n\n\n80\n\n\n\n",
     {10, 32.306483f, 100, 226, 7.6935175f}, {2, 1, 1, 1, 2},
     " Thin, from above to  80 square feet of basal area in 2000"},
    {"above_both_targets", Stand100, 0, "B\nA\n\n\n80\n100\n\n\n",
     {10, 32.306483f, 100, 226, 7.6935175f}, {2, 1, 1, 1, 2},
     " Thin, from above to  80 square feet of basal area in 2000"},
    {"below_trees_first", Stand100, 0, "B\nB\n\n\n80\n150\n\n\n",
     {10, 40, 100, 226}, {1, 1, 1, 2},
     " Thin, from below to  80 square feet of basal area in 2000"},
    {"favored_three_passes", StandMixed, 0, "B\nA\n\n802\n316\n\n10\n\n\n\n",
     {4.5837917f, 10, 10, 10, 5.4162083f}, {1, 2, 2, 2, 2},
     " Thin, from above to  10 square feet of basal area in 2000"},
    {"reserved_limits_only", StandMixed, 0, "B\nC\n316\n\n\n\n12\n\n",
     {10, 10, 10, 10}, {2, 1, 2, 1},
     " Thin, by the tree list to  17 square feet of basal area in 2000"},
    {"limits_to_one_decimal", Stand100, 0, "B\nB\n\n\n\n\n6.05\n12.04\n",
     {10, 40, 100, 226}, {1, 1, 2, 1},
     " Thin, from below to  65 square feet of basal area in 2000"},
    {"target_already_met", Stand100, 0, "B\nA\n\n\n99.91\n\n\n\n",
     {10, 40, 100, 226}, {1, 1, 1, 1}, ""},
    {"class_from_above", Stand100, 1, "C\n2\nA\n\n\n20\n\n",
     {10, 40, 57.297396f, 226, 42.702604f}, {1, 1, 1, 1, 2},
     " Thin, diameter class  5.0-11.0 from above, to  20 sqft of BA in 2000"},
    {"last_class_tree_list", Stand100, 1, "C\n3\nC\n\n\n\n20\n",
     {10, 20, 100, 226, 20}, {2, 1, 1, 1, 2},
     " Thin, diameter class 11.0 +, by the tree list, to  16 sqft of BA in 2000"},
};

TEST(Thinning, CutsToTheTargets) {
  for (const ThinCase& c : kThinCases) {
    SCOPED_TRACE(c.name);
    Rig r(std::string(c.keys) + std::string(10, '\n'));
    c.stand(r);
    r.p.opt.I = c.I;
    if (c.I == 1) r.Classes({5.0f, 11.0f, kOpenClass});
    EXPECT_FALSE(ManagementMenu(r.p));
    ASSERT_EQ(r.p.trees.NUMTRS, static_cast<int>(c.tpa.size()));
    for (int k = 1; k <= r.p.trees.NUMTRS; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(r.p.trees.at(k).TPA, c.tpa[k - 1], 2e-4f);
      EXPECT_EQ(r.p.trees.at(k).STAT, c.stat[k - 1]);
    }
    const ManagementLog& log = r.p.st.log;
    EXPECT_EQ(log.count, c.log.empty() ? 0 : 1);
    EXPECT_EQ(r.p.st.lastCutYear, c.log.empty() ? 0 : 2000);
    if (!c.log.empty()) {
      EXPECT_EQ(log.line[0], c.log + std::string(77 - c.log.size(), ' '));
    }
    const bool none = r.out.str().find("No Trees Cut For This Action.") != std::string::npos;
    EXPECT_EQ(none, c.log.empty());
  }
}

}  // namespace
}  // namespace vando
