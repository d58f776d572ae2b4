#include "manage/manage.h"

#include <gtest/gtest.h>

#include "reports/report_test_rig.h"
#include "text/format.h"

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
      {0.0f, 2, 10.0f, 1, 0.0f,
       "TREE  2,  WHITE OAK   , DBH= 10.0    CUT VALUES: TREES/AC=   0.0, BA/AC=   0.0\n"},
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
    // Six codes end the list: the next answers are the criteria.
    {"sixth_reserved_code_ends", StandMixed, 0, "B\nA\n316\n316\n316\n316\n316\n316\n\n\n12\n\n",
     {10, 10, 10, 10}, {2, 1, 2, 1},
     " Thin, from above to  17 square feet of basal area in 2000"},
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

TEST(Thinning, SetsThePrinterPageApartAgainBeforeTheCriticalValues) {
  // Three empty lines before the header and three more, after the dialogue,
  // before the "after one empty line" of the critical values.
  const std::pair<const char*, const char*> cases[] = {
      {"B\nA\n\n\n80\n\n\n\n", "========== Thin In Year  2000."},
      {"C\n2\nA\n\n\n20\n\n", "========== Diameter class thin in year 2000."},
  };
  for (const auto& [keys, first] : cases) {
    SCOPED_TRACE(keys);
    Rig r(std::string(keys) + std::string(10, '\n'));
    Stand100(r);
    r.p.opt.G = 1;
    r.p.opt.I = 1;
    r.Classes({5.0f, 11.0f, kOpenClass});
    EXPECT_FALSE(ManagementMenu(r.p));
    const std::string header = keys[0] == 'B' ? "Thin." : "Thin by diameter class.";
    EXPECT_EQ(r.prn.str().rfind("\n\n\n ***  Management Action:  " + header + "\n\n\n\n\n\n" + first, 0),
              0u);
  }
}

// An entry recorded in 1990, before the rig's year 2000.
void EarlierEntry(Rig& r) {
  ManagementLog& log = r.p.st.log;
  log.count = 1;
  log.line[0] = A(" Clearcut in 1990", 77);
  log.thisYear = 1;
  log.thisYearOf = 1990;
}

TEST(Uncut, TakesBackOnlyThisYearsCutsAndEntries) {
  // Two class removals in 2000, then J: both entries go, 1990's stays.
  Rig r("D\n30\n\nD\n40\n\nJ\n\n");
  Stand(r, {{802, 10, 10}, {802, 8, 20}, {316, 6, 5}});
  r.p.trees.at(1).CLAS = 30;
  r.p.trees.at(2).CLAS = 40;
  r.p.trees.at(3).STAT = kCut;
  r.p.trees.at(3).YRCUT = 1990;
  EarlierEntry(r);
  for (int pass = 0; pass < 3; ++pass) EXPECT_FALSE(ManagementMenu(r.p));
  const ManagementLog& log = r.p.st.log;
  EXPECT_EQ(log.count, 1);
  EXPECT_EQ(log.line[0], A(" Clearcut in 1990", 77));
  EXPECT_EQ(log.line[1], X(77));
  EXPECT_EQ(log.line[2], X(77));
  EXPECT_EQ(r.p.trees.at(1).STAT, kLive);
  EXPECT_EQ(r.p.trees.at(1).YRCUT, 0);
  EXPECT_EQ(r.p.trees.at(2).STAT, kLive);
  EXPECT_EQ(r.p.trees.at(3).STAT, kCut);
  EXPECT_EQ(r.p.trees.at(3).YRCUT, 1990);
  EXPECT_NE(r.out.str().find("========== Uncut.  The    30.0 trees cut in 2000 were brought back to life."),
            std::string::npos);
}

TEST(Uncut, InALaterYearLeavesTheEarlierEntries) {
  // The count of 1990 must not take 1990's entry back in 2000.
  Rig r("J\n\n");
  Stand(r, {{802, 10, 10}});
  r.p.trees.at(1).STAT = kCut;
  r.p.trees.at(1).YRCUT = 1990;
  EarlierEntry(r);
  EXPECT_FALSE(ManagementMenu(r.p));
  EXPECT_EQ(r.p.st.log.count, 1);
  EXPECT_EQ(r.p.st.log.line[0], A(" Clearcut in 1990", 77));
  EXPECT_EQ(r.p.trees.at(1).STAT, kCut);
  EXPECT_NE(r.out.str().find("The     0.0 trees cut in 2000"), std::string::npos);
}

TEST(CutUncut, HidesEarlierCutsAndUncutsThisYears) {
  // Smallest first: the 6 in record cut this year is uncut, the 8 in one
  // cut in 1990 never shows, the 10 in one is left as it is.
  Rig r("H\nU\n\n\n");
  Stand(r, {{802, 10, 10}, {802, 8, 20}, {316, 6, 5}});
  for (int k : {2, 3}) r.p.trees.at(k).STAT = kCut;
  r.p.trees.at(2).YRCUT = 1990;
  r.p.trees.at(3).YRCUT = 2000;
  r.p.st.BATOT = r.p.trees.at(1).BA;
  r.p.st.totalTPA = 10;
  EXPECT_FALSE(ManagementMenu(r.p));
  const std::string out = r.out.str();
  EXPECT_EQ(out.find("  2   802"), std::string::npos);
  EXPECT_NE(out.find("  3   316   RED MAPLE       6.0"), std::string::npos);
  EXPECT_NE(out.find("  1   802   WHITE OAK      10.0"), std::string::npos);
  EXPECT_NE(out.find("Tree#  3 with    5.0 trees/ac was uncut."), std::string::npos);
  EXPECT_EQ(r.p.trees.at(3).STAT, kLive);
  EXPECT_EQ(r.p.trees.at(3).YRCUT, 0);
  EXPECT_EQ(r.p.trees.at(2).STAT, kCut);
  // 5.454 + 6 x 6 x 5 x 0.005454 = 6.4358; 10 + 5 trees.
  EXPECT_NEAR(r.p.st.BATOT, 6.4358f, 1e-4f);
  EXPECT_FLOAT_EQ(r.p.st.totalTPA, 15.0f);
  // Uncutting cuts nothing: no entry stays.
  EXPECT_EQ(r.p.st.log.count, 0);
}

TEST(ManagementLog, AFullLogRefusesRecordedActionsOnly) {
  Rig r("A\n\nL\n\n");
  Stand(r, {{802, 10, 10}});
  r.p.st.log.count = kLogLines;
  EXPECT_FALSE(ManagementMenu(r.p));
  EXPECT_EQ(r.p.trees.at(1).STAT, kLive);
  EXPECT_EQ(r.p.st.log.count, kLogLines);
  EXPECT_NE(r.out.str().find("The management log is full: it holds 50 actions.\n"
                             "No further cutting action can be recorded, so none will be performed.\n"
                             "Press <ENTER> to continue:"),
            std::string::npos);
  EXPECT_EQ(r.out.str().find("Management Action"), std::string::npos);
  EXPECT_FALSE(ManagementMenu(r.p));
  EXPECT_NE(r.out.str().find("***  Management Action:  List the tree list."), std::string::npos);
}

TEST(RowThin, StopsAtTheCapacity) {
  struct Case {
    int records;
    const char* keys;
    int numtrs;      // afterwards
    int logCount;
    const char* message;
  };
  const Case cases[] = {
      {200, "I\n\n", 200, 0, "Tree list is full.  No row thinning may be done.\nPress <ENTER> to continue:"},
      // Only record 1 is split before the list is full.
      {199, "I\n2\n", 200, 1, "50.0 percent of the stand will be cut regardless of species."},
      {3, "I\n0\n", 3, 0, "NO TREES WERE CUT."},
      // 0.25 is a proportion: a quarter of each record.
      {3, "I\n.25\n", 6, 1, "25.0 percent of the stand will be cut regardless of species."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig r(std::string(c.keys) + "\n\n");
    Species(r);
    for (int i = 1; i <= c.records; ++i) r.Add(i, 802, 10.0f, 8, 1, 20);
    r.p.st.BATOT = 4.3632f * c.records;
    r.p.st.totalTPA = 8.0f * c.records;
    EXPECT_FALSE(ManagementMenu(r.p));
    EXPECT_NE(r.out.str().find(c.message), std::string::npos);
    EXPECT_EQ(r.p.trees.NUMTRS, c.numtrs);
    EXPECT_EQ(r.p.st.log.count, c.logCount);
    if (c.numtrs > c.records) {
      const float share = c.records == 3 ? 0.25f : 0.5f;
      EXPECT_FLOAT_EQ(r.p.trees.at(1).TPA, 8.0f * (1 - share));
      EXPECT_FLOAT_EQ(r.p.trees.at(c.records + 1).TPA, 8.0f * share);
      EXPECT_FLOAT_EQ(r.p.trees.at(2).TPA, c.records == 3 ? 6.0f : 8.0f);
    }
  }
}

TEST(ListTrees, PausesAfterEveryFifteenRowsButTheLast) {
  for (auto [records, pauses] : {std::pair{31, 2}, {30, 1}, {15, 0}}) {
    SCOPED_TRACE(records);
    Rig r("L\n" + std::string(5, '\n'));
    Species(r);
    for (int i = 1; i <= records; ++i) r.Add(i, 802, 10.0f, 8, 1, 20);
    r.p.st.BATOT = 1;
    EXPECT_FALSE(ManagementMenu(r.p));
    const std::string out = r.out.str();
    int n = 0;
    for (auto at = out.find("Press <ENTER> for more:"); at != std::string::npos;
         at = out.find("Press <ENTER> for more:", at + 1))
      ++n;
    EXPECT_EQ(n, pauses);
    if (pauses > 0) {
      const auto pause = out.find("Press <ENTER> for more:");
      EXPECT_LT(out.find(" 15   802"), pause);
      EXPECT_GT(out.find(" 16   802"), pause);
    }
  }
}

TEST(RemoveSoftOrHard, SplitsTheCodesAt300) {
  for (auto [letter, cutKeld] : {std::pair{'A', 299}, {'B', 300}}) {
    SCOPED_TRACE(letter);
    Rig r(std::string("E\n") + letter + "\n\n");
    Stand(r, {{299, 10, 10}, {300, 10, 10}});
    EXPECT_FALSE(ManagementMenu(r.p));
    for (int k : {1, 2}) {
      const TreeRecord& t = r.p.trees.at(k);
      EXPECT_EQ(t.STAT, t.KELD == cutKeld ? kCut : kLive);
    }
    EXPECT_EQ(r.p.st.log.line[0],
              A(letter == 'A' ? " Remove all softwoods in 2000" : " Remove all hardwoods in 2000", 77));
  }
}

TEST(Clearcut, CutsEveryStandingRecordAndTallies) {
  Rig r("A\n\n");
  Stand(r, {{802, 10, 10}, {316, 6, 5}});
  r.Add(3, 110, 8.0f, 4, kDead, 20);
  r.Add(4, 110, 12.0f, 2, 7, 20);
  r.p.st.BATOT += r.p.trees.at(4).BA;
  EXPECT_FALSE(ManagementMenu(r.p));
  // 10 + 5 + 2 trees; 5.454 + 0.9817 + 1.5708 sq ft.
  EXPECT_NE(r.out.str().find("========== Clearcut in  2000  Cut values are:\n"
                             "==========    17.00 trees/acre and     8.01 basal area cut.\n"),
            std::string::npos);
  for (int k : {1, 2, 4}) EXPECT_EQ(r.p.trees.at(k).STAT, kCut);
  EXPECT_EQ(r.p.trees.at(3).STAT, kDead);
  EXPECT_EQ(r.p.st.log.line[0], A(" Clearcut in 2000", 77));
  EXPECT_EQ(r.p.st.lastCutYear, 2000);
}

}  // namespace
}  // namespace vando
