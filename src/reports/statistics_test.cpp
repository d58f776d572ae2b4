#include <gtest/gtest.h>

#include "reports/report_test_rig.h"

namespace vando {
namespace {

using testing::kClear;
using testing::Rig;

// Year 2000 (the rig's), cycle 2. Hand figures (BA = DBH^2 x TPA x 0.005454;
// flat volumes, a tree's figure is its c1):
//   standing: pine 12 in x 10 class 20 (sawtimber, BA 7.85376), pine 8 in
//   x 20 (pole, 6.98112), pine 4 in x 30 class 30 (sapling, 2.61792), marked
//   maple 14 in x 5 class 30 (sawtimber size, 5.34492, no board feet), maple
//   10 in x 8 cull (pole, 4.3632, no cubic feet), maple 5.0 in x 2 (pole at
//   PULPDBH exactly, 0.2727).
//   TREES/AC 75; BATOT 27.43362; BASAW 13.19868; BAPOLE 11.61702; BASAP
//   2.61792; DBH 560/75 = 7.47; DBH>5 440/45 = 9.78; BDFT (second rule,
//   12 in softwood row 2, 0.62) 100 x 10 x 0.62 = 620; CUFT 20 x 10 + 20 x 20
//   + 12 x 5 + 30 x 2 = 720, 9.11 cords.
//   cut this year: pine 10 in x 4 (2.1816; 100 x 4 x 0.60 = 240 bdft, 80
//   cuft) and a maple cull 12 in x 3 (2.356128; no volume): 7 trees, 4.537728
//   sq ft, all sawtimber size, 80 cuft = 1.01 cords.
//   cut in 1990 and dead records count nowhere.
void StatisticsStand(Rig& r) {
  r.Add(1, 110, 12.0f, 10, 1, 20);
  r.Add(2, 110, 8.0f, 20, 1, 20);
  r.Add(3, 110, 4.0f, 30, 1, 30);
  r.Add(4, 316, 14.0f, 5, 6, 30);
  r.Add(5, 316, 10.0f, 8, 1, 40);
  r.Add(6, 316, 5.0f, 2, 1, 20);
  r.Add(7, 110, 10.0f, 4, kCut, 20, 0, 2000);
  r.Add(8, 316, 12.0f, 3, kCut, 40, 0, 2000);
  r.Add(9, 110, 9.0f, 6, kCut, 20, 0, 1990);
  r.Add(10, 316, 7.0f, 0, kDead, 20);
  r.p.st.cycle = 2;
}

const std::string kTitle = "CURRENT STAND STATISTICS: 2000, CYCLE  2 FOR STAND \"OZARK 1 \".\n";
const std::string kTableHead =
    "                                          ___ _____  SAWLOG  [ TOTAL MERCH.]\n"
    "       TREES/AC BATOT BASAW BAPOLE BASAP  DBH DBH>5    BDFT    CUFT   CORDS\n";

TEST(StandStatistics, LiveAndCutRowsOnBothDevices) {
  Rig r;
  StatisticsStand(r);
  r.p.opt.H = 2;
  r.p.opt.G = 1;
  EXPECT_TRUE(StandStatistics(r.p));
  const std::string rows =
      " LIVE:       75  27.4  13.2   11.6   2.6  7.5   9.8     620     720     9.1\n"
      " CUT :        7   4.5   4.5    0.0   0.0                240      80     1.0\n"
      "* BDFT VOLUMES ARE IN DOYLE    .  CUT VALUES ARE FOR THIS YEAR ONLY.\n"
      "* TOTAL MERCH. IS FOR TREES >= 5\" DBH TO A 4\" TOP DOB.\n";
  EXPECT_EQ(r.out.str(),
            "\nPress <ENTER> for management menu:\n" + kClear + " " + kTitle + kTableHead + rows);
  const std::string stars(78, '*');
  EXPECT_EQ(r.prn.str(), "\n\n\n\n" + stars + "\n" + kTitle + stars + "\n\n" + kTableHead + rows);
  EXPECT_NEAR(r.p.st.BATOT, 27.43362f, 1e-4f);
  EXPECT_FLOAT_EQ(r.p.st.totalTPA, 75);
  EXPECT_NEAR(r.p.st.DBAR, 560.0f / 75, 1e-5f);
}

TEST(StandStatistics, FootnoteNamesTheRuleAndOnlyWithVolumes) {
  struct Case { int H; const char* footnote; } cases[] = {
      {0, ""},
      {1, "* BDFT VOLUMES ARE IN INT. 1/4\".  CUT VALUES ARE FOR THIS YEAR ONLY.\n"
          "* TOTAL MERCH. IS FOR TREES >= 5\" DBH TO A 4\" TOP DOB.\n"},
  };
  for (const auto& c : cases) {
    Rig r;
    StatisticsStand(r);
    r.p.opt.H = c.H;
    StandStatistics(r.p);
    // Option H 0: no volumes are summed; H 1: no second-rule ratio (1000 bdft).
    const std::string live = c.H == 0
        ? " LIVE:       75  27.4  13.2   11.6   2.6  7.5   9.8       0       0     0.0\n"
        : " LIVE:       75  27.4  13.2   11.6   2.6  7.5   9.8    1000     720     9.1\n";
    const std::string cut = c.H == 0
        ? " CUT :        7   4.5   4.5    0.0   0.0                  0       0     0.0\n"
        : " CUT :        7   4.5   4.5    0.0   0.0                400      80     1.0\n";
    const std::string s = r.out.str();
    EXPECT_EQ(s.substr(s.find(kTableHead) + kTableHead.size()), live + cut + c.footnote) << c.H;
    EXPECT_EQ(r.prn.str(), "") << "option G is 0";
  }
}

// A stand of only cut and dead records: zeros, no division, the warning
// chosen by the last cut year, and the stand totals cleared.
TEST(StandStatistics, NoLiveTrees) {
  const std::string hint =
      "If you plan to establish a new stand using the ingrowth option that will\n"
      "appear after management/economics, the current tree list will be destroyed.\n"
      "\n"
      "Consequently, you may want to list the current tree list now.\n";
  struct Case { int lastCut; std::string warning; } cases[] = {
      {2000, "\n\n\nNo live trees exist on this stand.  Your only management\n"
             "options are to uncut trees or list the tree list.\n\n" + hint},
      {1990, "\n\n\nNo live trees exist on this stand.\n\n" + hint},
      {0, "\n\n\nNo live trees exist on this stand.\n\n" + hint},
      {2001, hint},
  };
  for (const auto& c : cases) {
    Rig r;
    r.Add(7, 110, 10.0f, 4, kCut, 20, 0, 2000);
    r.Add(10, 316, 7.0f, 0, kDead, 20);
    r.p.st.cycle = 2;
    r.p.st.lastCutYear = c.lastCut;
    r.p.st.BATOT = r.p.st.totalTPA = r.p.st.DBAR = 9;
    EXPECT_TRUE(StandStatistics(r.p));
    EXPECT_EQ(r.out.str(),
              c.warning + "\nPress <ENTER> for management menu:\n" + kClear + " " + kTitle +
                  kTableHead +
                  " LIVE:        0   0.0   0.0    0.0   0.0  0.0   0.0       0       0     0.0\n"
                  " CUT :        4   2.2   2.2    0.0   0.0                  0       0     0.0\n")
        << c.lastCut;
    EXPECT_EQ(r.p.st.BATOT, 0.0f);
    EXPECT_EQ(r.p.st.totalTPA, 0.0f);
    EXPECT_EQ(r.p.st.DBAR, 0.0f);
  }
}

TEST(StandStatistics, ResultIsBasalAreaCutThisYear) {
  struct Case { const char* what; int yrcut; int stat; bool want; } cases[] = {
      {"cut this year", 2000, kCut, true},
      {"cut in an earlier cycle", 1990, kCut, false},
      {"uncut again", 0, kLive, false},
  };
  for (const auto& c : cases) {
    Rig r;
    r.Add(1, 110, 12.0f, 10, 1, 20);
    r.Add(2, 110, 10.0f, 4, c.stat, 20, 0, c.yrcut);
    EXPECT_EQ(StandStatistics(r.p), c.want) << c.what;
    // 12 in x 10 = 7.85376 sq ft, and 10 in x 4 = 2.1816 when it stands.
    EXPECT_NEAR(r.p.st.BATOT, c.stat == kLive ? 10.03536f : 7.85376f, 1e-4f) << c.what;
    EXPECT_FALSE(r.p.st.treesCut) << "the driver sets the flag from the result";
  }
}

}  // namespace
}  // namespace vando
