#include <gtest/gtest.h>

#include "reports/report_test_rig.h"

namespace vando {
namespace {

using testing::kClear;
using testing::Rig;

// Stand totals of a tally as the summary reads them.
void SetTally(Program& p, float tpa, float dbh, float ba, float died, float sawCuft,
              float sawBdft, float pulpCuft, float resTons, float resCuft) {
  p.tally.stand.liveTPA = tpa;
  p.tally.stand.liveDBH = dbh;
  p.tally.stand.liveBA = ba;
  p.tally.stand.mortTPA = died;
  p.tally.standVol = {sawCuft, sawBdft, pulpCuft, resTons, resCuft};
}

// A harvest before the first growth, then one cycle. Row figures by hand:
//   before: 300 trees, 110.4 sq ft, 620.5 / 3100.5 sawlog cuft / bdft (halves
//     away: 621, 3101), pulp 1500.4 (18.99 cords: 19), residue 1200.5 cuft,
//     40.25 t;
//   after: 173, 63.2, 9.1 in, 400, 2000, 800 (10.13 cords), 700 cuft, 20 t;
//   cut = before - after: 127, 47.2, DBH and died 0, 220.5 (221), 1100.5
//     (1101), 700.4, 18.99 - 10.13 = 8.87 cords (9), 500.5 (501), 20.25 t.
void HarvestInCycleZero(Rig& r) {
  SetTally(r.p, 300, 7.7f, 110.4f, 0, 620.5f, 3100.5f, 1500.4f, 40.25f, 1200.5f);
  AppendCycleRow(r.p);
  SetTally(r.p, 173, 9.1f, 63.2f, 0, 400, 2000, 800, 20, 700);
  AppendHarvestRows(r.p);
  r.p.st.cycle = 1;
  r.p.st.year = 2010;
  r.p.st.age = 50;
  SetTally(r.p, 160, 10.2f, 80, 13.4f, 600, 3000, 900, 25, 800);
  AppendCycleRow(r.p);
}

const std::string kBox =
    "::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::\n"
    "::                                                                          ::\n"
    "::               SUMMARY OF MANAGEMENT AND GROWTH PROJECTION                ::\n"
    "::                                                                          ::\n"
    "::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::\n";
const std::string kDescription =
    "\n"
    "Stand Description: \n"
    "------------------ \n"
    "Stand Name: OZARK 1 \n"
    "Initial Year of Projection: 2000\n"
    "Initial Age:  40\n"
    "Site Index Species: WHITE OAK         Site Index: 65.0\n"
    "\n"
    "Management Applied:\n"
    "-------------------\n"
    "\n";
const std::string kTableHeading =
    "\n"
    "                                                       VOLUME\n"
    "                                         -----------------------------------\n"
    "                                           SAWLOG      PULPWOOD    RESIDUAL \n"
    "            MGMT   TREES/AC   BA/  AVE   -----------  ----------  ----------\n"
    "YEAR  AGE  STATUS  LIVE DIED  AC   DBH   CUFT   BDFT  CUFT  CORD  CUFT  TONS\n"
    "------------------------------------------------------------------------------\n";
const std::string kRows =
    "2000   40  BEFORE  300    0  110   7.7   621    3101  1500    19  1201    40\n"
    "2000   40  CUT     127    0   47   0.0   221    1101   700     9   501    20\n"
    "2000   40  AFTER   173    0   63   9.1   400    2000   800    10   700    20\n"
    "\n\n"
    "2010   50  BEFORE  160   13   80  10.2   600    3000   900    11   800    25\n"
    "\n\n";

TEST(ProjectionSummary, HarvestInCycleZeroAndNoManagementLog) {
  Rig r;
  r.p.opt.G = 1;
  HarvestInCycleZero(r);
  ShowProjectionSummary(r.p);
  EXPECT_EQ(r.out.str(), kClear + kBox + kDescription + "None\n\n\n\nPress <ENTER> to continue:\n" +
                             kClear + kTableHeading + kRows);
  EXPECT_EQ(r.prn.str(), kBox + kDescription + "None\n" + kTableHeading + kRows);
  EXPECT_EQ(r.p.st.summary.count, 4);
  EXPECT_EQ(r.p.st.summary.mark[0], 1);
  EXPECT_EQ(r.p.st.summary.mark[1], 0);
}

TEST(ProjectionSummary, ManagementLogLinesAsStored) {
  Rig r;
  HarvestInCycleZero(r);
  r.p.st.log.count = 2;
  r.p.st.log.line[0] = "THINNED FROM BELOW TO 60.0 SQ FT BA";
  r.p.st.log.line[1] = "REMOVED CULL TREES";
  ShowProjectionSummary(r.p);
  const std::string s = r.out.str();
  EXPECT_NE(s.find("-------------------\n\n"
                   "THINNED FROM BELOW TO 60.0 SQ FT BA" + std::string(42, ' ') + "\n"
                   "REMOVED CULL TREES" + std::string(59, ' ') + "\n\n\n\n"),
            std::string::npos);
  EXPECT_EQ(s.find("None"), std::string::npos);
  EXPECT_EQ(r.prn.str(), "") << "option G is 0";
}

TEST(ProjectionSummary, CycleRowResetsTheMark) {
  Rig r;
  r.p.st.summary.mark[0] = 1;  // left from an earlier stand
  SetTally(r.p, 10, 5, 1, 0, 0, 0, 0, 0, 0);
  AppendCycleRow(r.p);
  EXPECT_EQ(r.p.st.summary.mark[0], 0);
  EXPECT_EQ(r.p.st.summary.row[0].year, 2000);
  EXPECT_EQ(r.p.st.summary.row[0].age, 40);
  EXPECT_FLOAT_EQ(r.p.st.summary.row[0].v[7], 0.0f);
}

const std::string kFull = "Summary is full: later cycles are not shown.\n";

int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

struct LimitCase {
  const char* what;
  int cycles;          // cycles 0..cycles-1 offered
  bool harvestFirst;   // whether cycle 0 has a harvest
  bool harvestLater;   // whether cycles 1.. have one
  int wantRows, wantBefore, wantCut;
  bool wantFull;
};

// 99 rows and 50 marks: a row that does not fit is not recorded, nor is
// anything after it; the table ends with the rows that fit and one line.
TEST(ProjectionSummary, RowAndCycleLimits) {
  const LimitCase cases[] = {
      // 33 cycles of 3 rows fill all 99.
      {"harvest every cycle", 40, true, true, 99, 33, 33, true},
      {"exactly full", 33, true, true, 99, 33, 33, false},
      // 1 + 32 x 3 = 97 rows; cycle 33's row is the 98th, its harvest needs
      // two more and is refused, and cycle 34 may not follow it.
      {"harvest refused at 98 rows", 40, false, true, 98, 34, 32, true},
      // Marks exist for cycles 0..49 only.
      {"no harvests, 60 cycles", 60, false, false, 50, 50, 0, true},
      {"no harvests, 50 cycles", 50, false, false, 50, 50, 0, false},
  };
  for (const LimitCase& c : cases) {
    Rig r(std::string(5, '\n'));
    for (int cycle = 0; cycle < c.cycles; ++cycle) {
      r.p.st.cycle = cycle;
      r.p.st.year = 2000 + 5 * cycle;
      SetTally(r.p, 100, 8, 50, 1, 10, 50, 20, 1, 30);
      AppendCycleRow(r.p);
      if (cycle == 0 ? c.harvestFirst : c.harvestLater) {
        SetTally(r.p, 60, 9, 30, 1, 5, 25, 10, 1, 20);
        AppendHarvestRows(r.p);
      }
    }
    EXPECT_EQ(r.p.st.summary.count, c.wantRows) << c.what;
    ShowProjectionSummary(r.p);
    const std::string s = r.out.str();
    EXPECT_EQ(Count(s, "  BEFORE  "), c.wantBefore) << c.what;
    EXPECT_EQ(Count(s, "  CUT     "), c.wantCut) << c.what;
    EXPECT_EQ(Count(s, "  AFTER   "), c.wantCut) << c.what;
    EXPECT_EQ(Count(s, kFull), c.wantFull ? 1 : 0) << c.what;
    if (c.wantFull) {
      EXPECT_EQ(s.substr(s.size() - kFull.size() - 2), "\n\n" + kFull) << c.what;
    }
  }
}

}  // namespace
}  // namespace vando
