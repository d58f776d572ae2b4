#include "ingrowth/ingrowth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "growth/growth.h"
#include "reports/report_test_rig.h"
#include "stand/species_file.h"
#include "stand/test_data.h"
#include "stand/tree_text.h"

namespace vando {
namespace {

using testing::Rig;

// Crown coefficients of the test species, chosen so that group 2 predicts
// inside 0.5..9.5, group 1 above it (12) and group 3 below it (0.2):
//   P = c1 / (1 + c2 x BATOT) + c3 x (1 - exp(c4 x DBH)).
struct IngrowthRig : Rig {
  explicit IngrowthRig(const std::vector<std::string>& keys) : Rig(Join(keys)) {
    SpeciesTable& sp = p.sp;
    sp.NSPEC = 3;
    const int keld[] = {110, 802, 316};
    for (int i = 0; i < 3; ++i) {
      sp.keld[i] = keld[i];
      sp.grp[i] = i + 1;
    }
    Set(sp.crown, 1, {12, 0, 0, 0});
    Set(sp.crown, 2, {6, 0.01f, 2, -0.2f});
    Set(sp.crown, 3, {0.2f, 0, 0, 0});
  }
  static std::string Join(const std::vector<std::string>& keys) {
    std::string s;
    for (const std::string& k : keys) s += k + "\n";
    return s;
  }
  int Count(const std::string& text) const {
    const std::string s = out.str();
    int n = 0;
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
  }
};

// Group 2's prediction, worked apart from the program's crown model.
double Group2Crown(double batot, double dbh) {
  return 6.0 / (1.0 + 0.01 * batot) + 2.0 * (1.0 - std::exp(-0.2 * dbh));
}

using Keys = std::vector<std::string>;
const Keys kNoEndQuestions = {"N", "N", "N"};  // age, list, report

Keys Concat(std::initializer_list<Keys> parts) {
  Keys k;
  for (const Keys& part : parts) k.insert(k.end(), part.begin(), part.end());
  return k;
}

TEST(AddIngrowth, AppendsTreesAndRecomputesTotalsAndCrowns) {
  IngrowthRig r(Concat({{"802", "6", "0", "100", "1", "20", "0"},
                        {"802", "4", "4.0", "30", "7", "30", "0"},
                        {"316", "3", "4.0", "10", "1", "20", "0"},
                        {"110", "3", "0.0", "10", "3", "40", "Z"},
                        kNoEndQuestions}));
  r.Add(1, 802, 10.0f, 50, kLive, 20);
  r.Add(2, 110, 8.0f, 20, kCut, 20, 0, 1990);
  r.p.trees.at(1).CR = 3.3f;
  r.p.st.recentBA = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  AddIngrowth(r.p);
  const TreeList& t = r.p.trees;
  ASSERT_EQ(t.NUMTRS, 6);
  // Standing: 10 in x 50, 6 in x 100, 4 in x 30 (marked), 3 in x 10; the
  // cut record and the new dead one count nowhere.
  const double batot = (100.0 * 50 + 36.0 * 100 + 16.0 * 30 + 9.0 * 10) * 0.005454;
  EXPECT_NEAR(r.p.st.BATOT, batot, 1e-4);
  EXPECT_NEAR(r.p.st.totalTPA, 190.0, 1e-4);
  EXPECT_NEAR(r.p.st.DBAR, (500.0 + 600 + 120 + 30) / 190.0, 1e-5);
  EXPECT_FLOAT_EQ(r.p.st.recentBA[0], r.p.st.BATOT);
  EXPECT_FLOAT_EQ(r.p.st.recentBA[1], 2.0f);

  const TreeRecord& a = t.at(3);
  EXPECT_EQ(a.SEQ, 3);
  EXPECT_EQ(a.GRP, 2);
  EXPECT_EQ(a.KELD, 802);
  EXPECT_EQ(a.YRCUT, 0);
  EXPECT_FLOAT_EQ(a.CAI, 0);
  EXPECT_NEAR(a.BA, 36.0 * 100 * 0.005454, 1e-4);
  EXPECT_NEAR(a.CR, Group2Crown(batot, 6.0), 1e-4);  // not measured: the model's
  EXPECT_FLOAT_EQ(a.CRC, 0);
  const TreeRecord& b = t.at(4);
  EXPECT_EQ(b.STAT, 7);
  EXPECT_EQ(b.CLAS, 30);
  EXPECT_FLOAT_EQ(b.CR, 4.0f);  // measured: kept, with its difference
  EXPECT_NEAR(b.CRC, 4.0 - Group2Crown(batot, 4.0), 1e-4);
  EXPECT_FLOAT_EQ(t.at(5).CR, 4.0f);  // prediction 0.2 held at 0.5
  EXPECT_NEAR(t.at(5).CRC, 3.5, 1e-6);
  EXPECT_FLOAT_EQ(t.at(6).CR, 9.5f);  // prediction 12 held at 9.5
  EXPECT_FLOAT_EQ(t.at(6).CRC, 0);
  EXPECT_EQ(t.at(6).GRP, 1);
  EXPECT_FLOAT_EQ(t.at(1).CR, 3.3f);  // earlier records keep their crowns
  EXPECT_EQ(t.at(2).STAT, kCut);
  EXPECT_EQ(r.Count("Type values for sample tree #"), 4);
  EXPECT_EQ(r.Count("Type values for sample tree #  6:"), 1);
}

// Every item of a tree, answered in order; one of them is replaced by
// `typed` (several answers for one item when it is refused first).
Keys OneTree(int item, const Keys& typed, const std::string& end = "Z") {
  Keys items[6] = {{"802"}, {"5"}, {"0"}, {"10"}, {"1"}, {"20"}};
  items[item] = typed;
  return Concat({items[0], items[1], items[2], items[3], items[4], items[5], {end}});
}

const char* const kPrompt[6] = {
    "(A) Enter KELD code :  ",
    "(B) Enter tree diameter at 4.5 feet (>= 1\") :  ",
    "(C) Enter crown ratio (0.0 - 9.9, 0.0=not measured) :  ",
    "(D) Enter trees per acre (0.1 - 4000) :  ",
    "(E) Enter tree status (1=live, 2=cut, 3=dead, 6-9=marked) :  ",
    "(F) Enter tree class (20=acceptable,30=undesirable,40=cull):  ",
};

TEST(AddIngrowth, RefusedItemsAreAskedAgainWithTheirMessage) {
  struct Case {
    int item;
    std::string bad;
    const char* message;
  };
  const Case cases[] = {
      {0, "999", "VANDO DOES NOT RECOGNIZE THIS AS A KELD SPECIES CODE."},
      {0, "", "VANDO DOES NOT RECOGNIZE THIS AS A KELD SPECIES CODE."},
      {1, "0.9", "VANDO ALLOWS DBH >= 1.0"},
      {1, "", "VANDO ALLOWS DBH >= 1.0"},
      // The tree list file holds 999.9 at most.
      {1, "999.96", "VANDO ALLOWS DBH <= 999.9"},
      {1, "2000", "VANDO ALLOWS DBH <= 999.9"},
      {1, "1e30", "VANDO ALLOWS DBH <= 999.9"},
      {2, "9.91", "VANDO ALLOWS CROWN RATIO BETWEEN 0.0 AND 9.9."},
      {2, "-0.1", "VANDO ALLOWS CROWN RATIO BETWEEN 0.0 AND 9.9."},
      {3, "0.09", "VANDO ALLOWS TREES/ACRE BETWEEN 0.1 AND 4000."},
      {3, "4000.1", "VANDO ALLOWS TREES/ACRE BETWEEN 0.1 AND 4000."},
      {4, "5", "VANDO ALLOWS TREE STATUS OF 1, 2, 3, OR 6-9."},
      {4, "10", "VANDO ALLOWS TREE STATUS OF 1, 2, 3, OR 6-9."},
      {4, "0", "VANDO ALLOWS TREE STATUS OF 1, 2, 3, OR 6-9."},
      {5, "25", "VANDO ALLOWS TREE CLASS OF 20, 30, OR 40."},
  };
  const std::string good[6] = {"802", "5", "0", "10", "1", "20"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kPrompt[c.item]) + "'" + c.bad + "'");
    IngrowthRig r(Concat({OneTree(c.item, {c.bad, good[c.item]}), kNoEndQuestions}));
    AddIngrowth(r.p);
    EXPECT_EQ(r.Count(std::string(kPrompt[c.item]) + c.bad + "\n\n" + c.message + "\n\n" +
                      kPrompt[c.item] + good[c.item] + "\n"),
              1);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r.Count(kPrompt[k]), k == c.item ? 2 : 1);
    const TreeRecord& t = r.p.trees.at(1);
    EXPECT_EQ(t.KELD, 802);
    EXPECT_FLOAT_EQ(t.DBH, 5.0f);
    EXPECT_FLOAT_EQ(t.TPA, 10.0f);
    EXPECT_EQ(t.STAT, 1);
    EXPECT_EQ(t.CLAS, 20);
  }
}

TEST(AddIngrowth, BoundsAreAcceptedAtOnce) {
  struct Case {
    int item;
    std::string typed;
    float value;
  };
  const Case cases[] = {
      {0, "316", 316}, {1, "1.0", 1.0f},  {1, "999.9", 999.9f}, {2, "9.9", 9.9f},
      {2, "0.05", 0.05f}, {3, "0.1", 0.1f},
      {3, "4000", 4000}, {4, "2", kCut},  {4, "3", kDead},    {4, "6", 6},
      {4, "7", 7},       {4, "8", 8},     {4, "9", 9},        {5, "30", 30},
      {5, "40", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kPrompt[c.item]) + c.typed);
    IngrowthRig r(Concat({OneTree(c.item, {c.typed}), kNoEndQuestions}));
    AddIngrowth(r.p);
    EXPECT_EQ(r.Count("VANDO "), 0);
    const TreeRecord& t = r.p.trees.at(1);
    const float stored[6] = {float(t.KELD), t.DBH,          t.CR,
                             t.TPA,         float(t.STAT), float(t.CLAS)};
    EXPECT_FLOAT_EQ(stored[c.item], c.value);
  }
}

TEST(AddIngrowth, ItemScreenShowsTheTreeAndChangesOnlyTheChosenItem) {
  IngrowthRig r(Concat({{"802", "5", "0", "10", "1", "20", "B", "7.5", "f", "40", "Z"},
                        kNoEndQuestions}));
  r.Add(1, 802, 10.0f, 50, kLive, 20);
  AddIngrowth(r.p);
  const std::string screen =
      "ITEM               CURRENT VALUES FOR TREE #  2:\n"
      "----               -----------------------------\n"
      "\n"
      " A:        802     KELD species code.\n"
      " B:        7.5     Tree diameter.\n"
      " C:        0.0     Crown ratio.\n"
      " D:       10.0     Trees per acre.\n"
      " E:          1     Tree status.\n"
      " F:         20     Tree class.\n"
      "\n"
      "\n"
      "Type letter of item to be changed or\n"
      "Type  0  to accept these values or\n"
      "Type  Z  when all trees have been entered:  f\n"
      "\n" +
      std::string(kPrompt[5]) + "40\n";
  EXPECT_EQ(r.Count(screen), 1);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(r.Count(kPrompt[k]), k == 1 || k == 5 ? 2 : 1);
  ASSERT_EQ(r.p.trees.NUMTRS, 2);
  EXPECT_FLOAT_EQ(r.p.trees.at(2).DBH, 7.5f);
  EXPECT_EQ(r.p.trees.at(2).CLAS, 40);
  EXPECT_EQ(r.p.trees.at(2).KELD, 802);
  EXPECT_FLOAT_EQ(r.p.trees.at(2).TPA, 10.0f);
}

void FillList(Rig& r, int n) {
  for (int i = 1; i <= n; ++i) r.Add(i, 802, 2.0f, 1, kLive, 20);
}

TEST(AddIngrowth, FullListShowsItsMessageAndStillRunsTheEndSteps) {
  // 199 records: one tree goes in; after 0 the list is full.
  IngrowthRig r(Concat({OneTree(1, {"10"}, "0"), {""}, kNoEndQuestions}));
  FillList(r, 199);
  AddIngrowth(r.p);
  ASSERT_EQ(r.p.trees.NUMTRS, 200);
  EXPECT_EQ(r.p.trees.at(200).SEQ, 200);
  const std::string full =
      "when all trees have been entered:  0\n"
      "\n"
      "The tree list is full with 200 entries.\n"
      "No more ingrowth can be added \n"
      "Press <ENTER> to continue:\n" +
      testing::kClear + "Do you want to change the stand age? (Y/N) N\n";
  EXPECT_EQ(r.Count(full), 1);
  EXPECT_NEAR(r.p.st.BATOT, (199 * 4.0 + 100 * 10) * 0.005454, 1e-4);
  EXPECT_NEAR(r.p.st.totalTPA, 209.0, 1e-4);
  EXPECT_GT(r.p.trees.at(200).CR, 0.5f);

  // 200 records: nothing is typed, the totals are still recomputed.
  IngrowthRig full200({"", "N", "Y", "N"});
  FillList(full200, 200);
  AddIngrowth(full200.p);
  EXPECT_EQ(full200.p.trees.NUMTRS, 200);
  EXPECT_EQ(full200.Count("Type values"), 0);
  EXPECT_EQ(full200.Count("The tree list is full with 200 entries."), 1);
  EXPECT_NEAR(full200.p.st.BATOT, 200 * 4.0 * 0.005454, 1e-4);
  // The list of added trees is empty.
  EXPECT_EQ(full200.Count("STATUS CLASS\n" + std::string(78, '*') + "\n"), 1);
}

TEST(AddIngrowth, StandAgeIsAskedAgainUntilWithinBounds) {
  struct Case {
    Keys typed;
    int age;
  };
  const Case cases[] = {{{"250", "0"}, 0}, {{"200"}, 200}, {{"-1", "201", "7"}, 7}};
  for (const Case& c : cases) {
    IngrowthRig r(Concat({OneTree(0, {"802"}), {"Y"}, c.typed, {"N", "N"}}));
    r.p.opt.G = 1;
    AddIngrowth(r.p);
    EXPECT_EQ(r.p.st.age, c.age);
    EXPECT_EQ(r.Count("Enter new stand age in 2000  (0 <= AGE <= 200):  "),
              static_cast<int>(c.typed.size()));
    const std::string changed = std::string(78, '=') + "\nStand age has been changed to" +
                                (c.age < 10 ? "   " : c.age < 100 ? "  " : " ") +
                                std::to_string(c.age) + " in 2000\n" + std::string(78, '=') +
                                "\n";
    EXPECT_EQ(r.Count(changed), 1);
    EXPECT_NE(r.prn.str().find(changed), std::string::npos);
    EXPECT_EQ(r.prn.str().find("Enter new stand age"), std::string::npos);
  }
  IngrowthRig r(Concat({OneTree(0, {"802"}), {"Y", "250", "0", "N", "N"}}));
  AddIngrowth(r.p);
  EXPECT_EQ(r.Count("\nCurrent stand age in 2000 =  40\n\nEnter new stand age in 2000  "
                    "(0 <= AGE <= 200):  250\n\nCurrent stand age in 2000 = 250\n"),
            1);
  EXPECT_EQ(r.prn.str(), "");  // option G is 0
}

TEST(AddIngrowth, ListShowsOnlyThisCallsTreesOnEveryDevice) {
  IngrowthRig r(Concat({OneTree(0, {"316"}), kNoEndQuestions,
                        {"802", "6", "0", "100", "1", "20", "0"},
                        {"316", "12.25", "4.0", "4000", "3", "40", "Z"},
                        {"N", "Y", "N"}}));
  r.p.opt.G = 1;
  r.Add(1, 802, 10.0f, 50, kLive, 20);
  AddIngrowth(r.p);
  AddIngrowth(r.p);
  // Second call: BATOT = (100 x 50 + 25 x 10 + 36 x 100) x 0.005454 = 48.2679
  // (the dead record apart), the 6 in crown 6 / 1.482679 + 2 (1 - e^-1.2) = 5.4443.
  EXPECT_NEAR(Group2Crown(48.2679, 6.0), 5.4443, 1e-4);
  EXPECT_NEAR(r.p.trees.at(3).CR, 5.4443, 1e-4);
  const std::string stars(78, '*');
  const std::string list = "\n\n" + stars +
                           "\n"
                           "INGROWTH ADDED IN 2000:\n"
                           "\n"
                           "SEQ   PRAVO   KELD             CROWN            TREE   TREE\n"
                           "NUM   CODE    CODE      DBH    RATIO  TREES/AC  STATUS CLASS\n"
                           "  3      2     802      6.0     5.4      100.0     1     20\n"
                           "  4      3     316     12.3     4.0     4000.0     3     40\n" +
                           stars + "\n\n\n\n";
  EXPECT_EQ(r.Count(list), 1);
  EXPECT_EQ(r.Count("INGROWTH ADDED IN"), 1);
  const std::string colons(78, ':');
  const std::string banner = "\f" + colons + "\n::" + std::string(74, ' ') +
                             "::\n::" + std::string(21, ' ') + "I N G R O W T H    F O R" +
                             "    2000" + std::string(21, ' ') + "::\n::" +
                             std::string(74, ' ') + "::\n" + colons + "\n\n\n";
  // Each call opens a printer page; only the second lists its trees there.
  EXPECT_EQ(r.prn.str(), banner + banner + list);
}

TEST(AddIngrowth, ReportAfterIngrowth) {
  IngrowthRig r(Concat({OneTree(0, {"802"}), {"N", "N", "Y", "", "", "", ""}}));
  AddIngrowth(r.p);
  EXPECT_EQ(r.Count("\n\n\nDo you want to see a report? (Y/N) Y\n"), 1);
  EXPECT_EQ(r.Count("YEAR= 2000.  AFTER INGROWTH           ."), 1);
}

// A crown ratio below 0.05 is written to the tree list file as 0.0, which
// reads back as not measured: typed, it is not measured either, so the
// record and its saved copy carry the same crown.
TEST(AddIngrowth, CrownRatioWrittenAsZeroIsNotMeasured) {
  for (const char* typed : {"0.04", "0.049"}) {
    SCOPED_TRACE(typed);
    IngrowthRig r(Concat({OneTree(2, {typed}), kNoEndQuestions}));
    AddIngrowth(r.p);
    const TreeRecord& t = r.p.trees.at(1);
    const double batot = 25.0 * 10 * 0.005454;
    EXPECT_NEAR(t.CR, Group2Crown(batot, 5.0), 1e-4);  // the model's
    EXPECT_FLOAT_EQ(t.CRC, 0);
    testing::Rig back;
    back.p.sp = r.p.sp;
    ASSERT_TRUE(ReadTreeListText(back.p, TreeListText(r.p)));
    EXPECT_NEAR(back.p.trees.at(1).CR, t.CR, 0.05);
    EXPECT_NEAR(back.p.trees.at(1).CRC, t.CRC, 0.05);
  }
}

bool Finite(const TallyFigures& f) {
  for (float v : {f.liveTPA, f.liveBA, f.liveDBH, f.liveCAI, f.cutTPA, f.cutBA, f.mortTPA, f.mortBA})
    if (!std::isfinite(v)) return false;
  return true;
}
bool Finite(const TallyVolumes& v) {
  for (float x : {v.sawCuft, v.sawBdft, v.pulpCuft, v.resTons, v.resCuft})
    if (!std::isfinite(x)) return false;
  return true;
}

// Why the first figure of the stand that is not finite is so; empty when all are.
std::string NotFinite(const Program& p) {
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    const TreeRecord& r = p.trees.at(i);
    for (float v : {r.DBH, r.TPA, r.BA, r.CR, r.CRC, r.CAI})
      if (!std::isfinite(v)) return "record " + std::to_string(i);
  }
  const StandState& st = p.st;
  for (float v : {st.BATOT, st.DBAR, st.totalTPA, st.RUNABA})
    if (!std::isfinite(v)) return "the stand totals";
  for (int g = 0; g < kGroups; ++g)
    for (int k = 0; k < kMaxClasses; ++k)
      if (!std::isfinite(st.mortTPA[g][k]) || !std::isfinite(st.mortBA[g][k]) ||
          !Finite(p.tally.cell[g][k]))
        return "group " + std::to_string(g + 1) + " class " + std::to_string(k + 1);
  for (int g = 0; g < kGroups; ++g)
    if (!Finite(p.tally.group[g]) || !Finite(p.tally.groupVol[g]))
      return "group " + std::to_string(g + 1);
  if (!Finite(p.tally.stand) || !Finite(p.tally.standVol) || !std::isfinite(p.tally.MAI))
    return "the stand tally";
  return "";
}

// The largest values a tree list file and ingrowth accept, in every species
// of the shipped table: 199 records read from a file and the 200th added
// as ingrowth, the stand of the given growth cycles.
void LargestStand(Program& p, std::ofstream& printer) {
  LoadSpeciesTable(p, ".", printer);
  std::string list = "LARGEST         TREES       2000    9999       1       0     199\n";
  for (int g = 1; g <= kGroups; ++g) list += g == 17 ? "\n 250" : " 250";
  list += "\n";
  char line[64];
  for (int i = 1; i <= 199; ++i) {
    const int keld = p.sp.keld[(i - 1) % p.sp.NSPEC];
    // The largest DBH, the least (0.0 reads as 0.000001) and 1 inch; crown
    // ratios 10.0 and not measured; live and marked.
    const double dbh = i % 7 == 0 ? 0.0 : i % 2 ? 999.9 : 1.0;
    std::snprintf(line, sizeof line, "%4d%4d%4d%6.1f%6.1f%8.1f%4d%4d\n", i, 0, keld, dbh,
                  i % 3 ? 10.0 : 0.0, 99999.9, i % 5 ? 1 : 6, 20);
    list += line;
  }
  ASSERT_TRUE(ReadTreeListText(p, list));
  AddIngrowth(p);
  ASSERT_EQ(p.trees.NUMTRS, 200);
  EXPECT_FLOAT_EQ(p.trees.at(200).DBH, 999.9f);
  p.opt.I = 2;
  p.st.NCLASS = 5;
  p.st.classLimit = {3, 5, 11, 17, kOpenClass};
}

// Grown cycle after cycle, reported with both board-foot rules, every
// figure stays a number. (A DBH of 1e30 once turned them into NaN.)
TEST(AddIngrowth, LargestAcceptedValuesGrowToFiniteFigures) {
  DataFolder folder({"ROVOZED.DAT"});
  const std::string keys = "105\n999.9\n9.9\n4000\n1\n20\nZ\nN\nN\nN\n" + std::string(4000, '\n');
  struct Run { int A, B, cycles; } runs[] = {
      {10, 10, 12},                // ten-year cycles, while the stand stands and after
      {1, kMaxCycleYears, 1},      // the longest cycle in its most intervals
      {10, kMaxCycleYears, 2},     // and in its longest intervals
  };
  for (const Run& run : runs) {
    SCOPED_TRACE("A=" + std::to_string(run.A) + " B=" + std::to_string(run.B));
    testing::Rig r(keys);
    Program& p = r.p;
    std::ofstream printer;
    LargestStand(p, printer);
    p.opt.A = run.A;
    p.opt.B = run.B;
    int standingCycles = 0;
    for (int c = 1; c <= run.cycles; ++c) {
      p.st.cycle = c;
      p.opt.H = 1 + c % 2;
      GrowCycle(p);
      StandReport(p, "AFTER PROJECTION CYCLE   ");
      ASSERT_EQ(NotFinite(p), "") << "after cycle " << c;
      standingCycles += p.st.BATOT > 1e5f;  // still a stand of huge figures
    }
    if (run.B == 10) {
      EXPECT_GE(standingCycles, 5);
    }
  }
}

}  // namespace
}  // namespace vando
