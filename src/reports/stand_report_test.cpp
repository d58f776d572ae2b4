#include <gtest/gtest.h>

#include "reports/report_test_rig.h"

namespace vando {
namespace {

using testing::kClear;
using testing::Rig;

// The report stand, year 2000, age 40 (the rig's). Hand figures, with
// BA = DBH^2 x TPA x 0.005454:
//   pine (group 1, SI 60): 12 in x 10 (BA 7.85376, CAI 0.2), 8 in x 20
//     (6.98112, 0.1), 6 in x 30 class 30 (5.89032, 0.05): 60 trees,
//     20.7252 sq ft, mean DBH 460/60 = 7.67, CAI 5.5/60 = 0.092;
//     cut this year 10 in x 4 (2.1816); cut in 1990 9 in x 6 (no cut column).
//   red maple (group 3, SI 70): 14 in x 5 (5.34492, 0.3), marked cull
//     10 in x 8 (4.3632, 0.15), 2 in x 100 (2.1816, 0.04): 113 trees,
//     11.88972 sq ft, mean DBH 350/113 = 3.10, CAI 6.7/113 = 0.059;
//     a dead 7 in record; 2 trees (0.534 sq ft) died in its class.
//   white oak (group 2): one record of status 5, which is not a tree.
//   stand: 173 trees, 32.6149 sq ft, DBH 810/173 = 4.68, CAI 12.2/173 = 0.071.
// Volumes (flat coefficients, a tree's figure is c1):
//   pine sawtimber 12 in: bdft 100 x 10 = 1000, merch 20 x 10 = 200,
//     sawlog cuft 15 x 10 = 150, pulp above it 50; pole 8 in: pulp 20 x 20
//     = 400; class 30 6 in: pulp 10 x 30 = 300; pulp 750 = 9.49 cords;
//     residue tops 0.1 x 10 + 0.1 x 20 + 0.2 x 30 = 9.0 t = 9 x 2000/50
//     = 360 cuft.
//   maple 14 in: bdft 150 x 5 = 750, merch 30 x 5 = 150, sawlog 40 x 5 = 200
//     capped at 150, pulp 0; residue 0.2 x 5 = 1.0 t (50 cuft), the cull
//     (0.6 + 0.3) x 8 = 7.2 t (360 cuft), the 2 in trees 100 x 3.912 x
//     2^2.43239 = 2112.0 lb = 1.056 t (52.8 cuft): 9.256 t, 462.8 cuft.
//   cut merchantable volume, all years: 20 x 4 + 20 x 6 = 200;
//   MAI = (300 + 750 + 200) / 40 = 31.25.
void ReportStand(Rig& r) {
  r.Add(1, 110, 12.0f, 10, 1, 20, 0.2f);
  r.Add(2, 110, 8.0f, 20, 1, 20, 0.1f);
  r.Add(3, 110, 6.0f, 30, 1, 30, 0.05f);
  r.Add(4, 316, 14.0f, 5, 1, 20, 0.3f);
  r.Add(5, 316, 10.0f, 8, 7, 40, 0.15f);
  r.Add(6, 316, 2.0f, 100, 1, 20, 0.04f);
  r.Add(7, 110, 10.0f, 4, kCut, 20, 0, 2000);
  r.Add(8, 110, 9.0f, 6, kCut, 20, 0, 1990);
  r.Add(9, 316, 7.0f, 0, kDead, 20);
  r.Add(10, 802, 5.0f, 3, 5, 20);
  const int k = r.p.st.DiameterClass(7.0f);
  r.p.st.mortTPA[2][k - 1] = 2;
  r.p.st.mortBA[2][k - 1] = 2 * 49 * kBAFactor;
}

const std::string kPrompt = "\nPress <ENTER> for report:\n";

std::string Heading(const std::string& title, int cycle) {
  return "REPORT FOR STAND \"OZARK 1 \".   YEAR= 2000.  " + title + ".\n"
         "AGE= 40,  CYCLE= " + std::to_string(cycle) +
         ",  SITE INDEX FOR WHITE OAK    =  65.0\n" R"(                                                CUT        MORTALITY
               LIVE       BA/    AVG   AVG  ------------- -------------   GROUP
SPECIES GR.    TREE/AC    ACRE   DBH   CAI  TREE/AC BA/AC TREE/AC BA/AC    SI
-------------------------------------------------------------------------------
)";
}

const std::string kInitial = "INITIAL CONDITIONS       ";
const std::string kAfterMgmt = "AFTER MANAGEMENT         ";

const std::string kOneClassRows = R"(PINE                60    20.7   7.7  0.09        4   2.2       0   0.0    60.0
RED MAPLE          113    11.9   3.1  0.06        0   0.0       2   0.5    70.0
-------------------------------------------------------------------------------
STAND TOTALS       173    32.6   4.7  0.07        4   2.2       2   0.5


CAI = CURRENT ANNUAL DIAMETER INCREMENT.
)";

const std::string kVolumeHeading = R"(                            S T A N D    V O L U M E
                            ------------------------

                                                     TOTAL
                  SAWLOG             PULPWOOD     MERCHANTABLE       RESIDUE
               -------------       -------------  -------------   -------------
SPECIES GR.    CUFT     BDFT       CUFT    CORDS       CUFT       CUFT     TONS
-------------------------------------------------------------------------------
)";

const std::string kIntQuarterVolumes = R"(PINE            150     1000        750      9.5        900        360      9.0
RED MAPLE       150      750          0      0.0        150        463      9.3
-------------------------------------------------------------------------------
STAND TOTALS    300     1750        750      9.5       1050        823     18.3


BDFT VOLUMES ARE IN INT. 1/4.

MEAN ANNUAL INCREMENT =    31.3 CUFT/YEAR.
)";

const std::string kNotes = R"(NOTE:
 - Definition of Tree Classes:
   20=acceptable 30=undesirable 40=cull trees.

 - Sawlog volume comes from acceptable trees with a
   DBH >=  9" (softwood) or with a DBH >= 11" (hardwood).
   Minimum top sawlog diameters are 7" (softwood) or
   9" (hardwood).

 - Pulpwood volume comes from acceptable and undesirable
   trees with a DBH >= 5" (excluding the sawlog portion of
   acceptable sawtimber size trees which is tallied under
   sawlog volume).  Minimum top d.o.b. is 4".  One cord
   equals 79 cuft.

 - Total merchantable volume is the sum of the sawlog and
   pulpwood volume.

 - Residue includes volume in tops ( < 4" d.o.b. to a 
   1" d.o.b.), limbs, trees less than 5" DBH, and cull
   trees.
)";

TEST(StandReport, OneClassWithVolumesOnTheScreen) {
  Rig r;
  ReportStand(r);
  r.p.opt.H = 1;
  StandReport(r.p, kInitial);
  // Cycle 0: no mortality or cut note; the notes page follows the first
  // volume page of the run.
  EXPECT_EQ(r.out.str(), kPrompt + kClear + Heading(kInitial, 0) + kOneClassRows +
                             "\nPress <ENTER> for volume report:\n" + kClear + kVolumeHeading +
                             kIntQuarterVolumes + "\nPress <ENTER> for volume limits:\n" + kClear +
                             kNotes);
  EXPECT_EQ(r.prn.str(), "") << "option G is 0";
  EXPECT_FALSE(r.p.marks.volumeNotesPending);
}

TEST(StandReport, NoVolumesEndsAfterTheConditionsPage) {
  Rig r;
  ReportStand(r);
  r.p.opt.H = 0;
  StandReport(r.p, kInitial);
  EXPECT_EQ(r.out.str(), kPrompt + kClear + Heading(kInitial, 0) + kOneClassRows);
  EXPECT_TRUE(r.p.marks.volumeNotesPending) << "a report without volumes keeps the notes due";
  EXPECT_EQ(r.p.tally.MAI, 0.0f);
}

// Five classes: 0.0-2.9, 3.0-4.9, 5.0-10.9, 11.0-16.9, 17.0+. The first
// group takes 10 lines after the 7 of the heading, so the second waits for
// a pause; the all-species section has a page of its own on the screen.
const std::string kPineFive = R"(PINE                                                                       60.0
  0.0- 2.9           0     0.0   0.0  0.00        0   0.0       0   0.0
  3.0- 4.9           0     0.0   0.0  0.00        0   0.0       0   0.0
  5.0-10.9          50    12.9   6.8  0.07        4   2.2       0   0.0
 11.0-16.9          10     7.9  12.0  0.20        0   0.0       0   0.0
 17.0+               0     0.0   0.0  0.00        0   0.0       0   0.0

GROUP TOTALS        60    20.7   7.7  0.09        4   2.2       0   0.0


)";
const std::string kMapleFive = R"(RED MAPLE                                                                  70.0
  0.0- 2.9         100     2.2   2.0  0.04        0   0.0       0   0.0
  3.0- 4.9           0     0.0   0.0  0.00        0   0.0       0   0.0
  5.0-10.9           8     4.4  10.0  0.15        0   0.0       2   0.5
 11.0-16.9           5     5.3  14.0  0.30        0   0.0       0   0.0
 17.0+               0     0.0   0.0  0.00        0   0.0       0   0.0

GROUP TOTALS       113    11.9   3.1  0.06        0   0.0       2   0.5


)";
// All species, 5.0-10.9: 58 trees, 12.87144 + 4.3632 = 17.2346 sq ft, DBH
// 420/58 = 7.24, CAI 4.7/58 = 0.081; 11.0-16.9: 15 trees, 13.19868 sq ft,
// DBH 190/15 = 12.67, CAI 3.5/15 = 0.233.
const std::string kAllSpeciesFive = R"(-------------------------------------------------------------------------------
ALL SPECIES
  0.0- 2.9         100     2.2   2.0  0.04        0   0.0       0   0.0
  3.0- 4.9           0     0.0   0.0  0.00        0   0.0       0   0.0
  5.0-10.9          58    17.2   7.2  0.08        4   2.2       2   0.5
 11.0-16.9          15    13.2  12.7  0.23        0   0.0       0   0.0
 17.0+               0     0.0   0.0  0.00        0   0.0       0   0.0
-------------------------------------------------------------------------------
STAND TOTALS       173    32.6   4.7  0.07        4   2.2       2   0.5


CAI = CURRENT ANNUAL DIAMETER INCREMENT.
NOTE: MORTALITY VALUES ARE FOR  1995 TO 2000
      CUT VALUES ARE FOR YEAR  2000 ONLY.
)";
// Second rule: pine 12 in is row 2 of the softwood column (0.62): 620;
// maple 14 in row 3 of the hardwood column (0.34): 255.
const std::string kSecondRuleVolumes = R"(PINE            150      620        750      9.5        900        360      9.0
RED MAPLE       150      255          0      0.0        150        463      9.3
-------------------------------------------------------------------------------
STAND TOTALS    300      875        750      9.5       1050        823     18.3


BDFT VOLUMES ARE IN DOYLE   .

MEAN ANNUAL INCREMENT =    31.3 CUFT/YEAR.
)";

void AfterManagementInCycleOne(Rig& r) {
  r.Classes({3, 5, 11, 17, 10000});
  ReportStand(r);
  r.p.opt.H = 2;
  r.p.opt.G = 1;
  r.p.opt.B = 5;
  r.p.hdr.year = 1990;
  r.p.st.cycle = 1;
  r.p.st.lastCutYear = 2000;
}

TEST(StandReport, FiveClassesSecondRuleScreen) {
  Rig r;
  AfterManagementInCycleOne(r);
  StandReport(r.p, kAfterMgmt);
  const std::string more = "Press <ENTER> for more:\n" + kClear + "\n";
  EXPECT_EQ(r.out.str(),
            kPrompt + kClear + Heading(kAfterMgmt, 1) + kPineFive + more + Heading(kAfterMgmt, 1) +
                kMapleFive + more + Heading(kAfterMgmt, 1) + kAllSpeciesFive +
                "\nPress <ENTER> for volume report:\n" + kClear + kVolumeHeading +
                kSecondRuleVolumes + "\nPress <ENTER> for volume limits:\n" + kClear + kNotes);
}

TEST(StandReport, PrinterCopyRunsOnUnderItsTitleBox) {
  Rig r;
  AfterManagementInCycleOne(r);
  StandReport(r.p, kAfterMgmt);
  const std::string box = R"(

::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::
::                                                                          ::
::             S T A N D    C O N D I T I O N S    F O R    2000            ::
::                                                                          ::
::                           AFTER MANAGEMENT                               ::
::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::

)";
  EXPECT_EQ(r.prn.str(), "\f" + box + Heading(kAfterMgmt, 1) + kPineFive + kMapleFive +
                             kAllSpeciesFive + "\n\n\n\n" + kVolumeHeading + kSecondRuleVolumes +
                             "\n\n\n\n" + kNotes);
}

TEST(StandReport, VolumeNotesOnlyAfterTheFirstVolumePageOfTheRun) {
  Rig r;
  ReportStand(r);
  r.p.opt.G = 1;
  const auto notes = [&] {
    const bool screen = r.out.str().find(kNotes) != std::string::npos;
    const bool printer = r.prn.str().find(kNotes) != std::string::npos;
    r.out.str("");
    r.prn.str("");
    return std::make_pair(screen, printer);
  };
  r.p.opt.H = 0;
  StandReport(r.p, kInitial);
  EXPECT_EQ(notes(), std::make_pair(false, false)) << "no volume page";
  r.p.opt.H = 1;
  StandReport(r.p, kInitial);
  EXPECT_EQ(notes(), std::make_pair(true, true)) << "first volume page: both copies";
  StandReport(r.p, kInitial);
  EXPECT_EQ(notes(), std::make_pair(false, false)) << "never again in this run";
}

struct NoteCase {
  const char* what;
  int cycle, lastCut;
  std::string title;
  const char* want;  // the lines after the CAI line, up to the end
};

TEST(StandReport, MortalityAndCutNotes) {
  const NoteCase cases[] = {
      {"initial conditions", 0, 0, kInitial, ""},
      {"harvest before the first cycle", 0, 2000, kAfterMgmt, ""},
      {"after a cycle", 1, 0, "AFTER PROJECTION CYCLE   ",
       "NOTE: MORTALITY VALUES ARE FOR  1995 TO 2000\n"},
      {"cut year kept, other title", 1, 2000, "AFTER PROJECTION CYCLE   ",
       "NOTE: MORTALITY VALUES ARE FOR  1995 TO 2000\n"},
      {"after management", 2, 1999, kAfterMgmt,
       "NOTE: MORTALITY VALUES ARE FOR  1995 TO 2000\n      CUT VALUES ARE FOR YEAR  1999 ONLY.\n"},
      {"title without its blanks", 2, 2000, "AFTER MANAGEMENT",
       "NOTE: MORTALITY VALUES ARE FOR  1995 TO 2000\n      CUT VALUES ARE FOR YEAR  2000 ONLY.\n"},
      {"after management, nothing cut", 2, 0, kAfterMgmt,
       "NOTE: MORTALITY VALUES ARE FOR  1995 TO 2000\n"},
  };
  for (const NoteCase& c : cases) {
    Rig r;
    ReportStand(r);
    r.p.opt.B = 5;
    r.p.hdr.year = 1990;
    r.p.st.cycle = c.cycle;
    r.p.st.lastCutYear = c.lastCut;
    StandReport(r.p, c.title);
    const std::string s = r.out.str();
    const std::string cai = "CAI = CURRENT ANNUAL DIAMETER INCREMENT.\n";
    ASSERT_NE(s.find(cai), std::string::npos) << c.what;
    EXPECT_EQ(s.substr(s.find(cai) + cai.size()), c.want) << c.what;
  }
}

TEST(StandReport, MortalityNoteStartsNoEarlierThanTheHeaderYear) {
  Rig r;
  ReportStand(r);
  r.p.opt.B = 10;
  r.p.hdr.year = 1995;  // only 5 years have passed
  r.p.st.cycle = 1;
  StandReport(r.p, "AFTER PROJECTION CYCLE   ");
  EXPECT_NE(r.out.str().find("\nNOTE: MORTALITY VALUES ARE FOR  1995 TO 2000\n"), std::string::npos);
}

// Only cut and dead records: every mean divides nothing, zeros are printed,
// and the increment still counts what was cut (200 cuft / 40 = 5.0).
TEST(StandReport, OnlyCutAndDeadRecords) {
  Rig r;
  r.Add(7, 110, 10.0f, 4, kCut, 20, 0, 2000);
  r.Add(8, 110, 9.0f, 6, kCut, 20, 0, 1990);
  r.Add(9, 316, 7.0f, 0, kDead, 20);
  r.p.st.mortTPA[2][0] = 2;
  r.p.st.mortBA[2][0] = 2 * 49 * kBAFactor;
  r.p.opt.H = 1;
  StandReport(r.p, kInitial);
  const std::string rows = R"(PINE                 0     0.0   0.0  0.00        4   2.2       0   0.0    60.0
RED MAPLE            0     0.0   0.0  0.00        0   0.0       2   0.5    70.0
-------------------------------------------------------------------------------
STAND TOTALS         0     0.0   0.0  0.00        4   2.2       2   0.5
)";
  const std::string volumes = R"(PINE              0        0          0      0.0          0          0      0.0
RED MAPLE         0        0          0      0.0          0          0      0.0
-------------------------------------------------------------------------------
STAND TOTALS      0        0          0      0.0          0          0      0.0


BDFT VOLUMES ARE IN INT. 1/4.

MEAN ANNUAL INCREMENT =     5.0 CUFT/YEAR.
)";
  const std::string s = r.out.str();
  EXPECT_NE(s.find(rows), std::string::npos) << s;
  EXPECT_NE(s.find(volumes), std::string::npos) << s;
  EXPECT_EQ(s.find("nan"), std::string::npos);
}

TEST(StandReport, AgeZeroReplacesTheIncrementLine) {
  Rig r;
  ReportStand(r);
  r.p.opt.H = 1;
  r.p.st.age = 0;
  StandReport(r.p, kInitial);
  const std::string s = r.out.str();
  EXPECT_NE(s.find("BDFT VOLUMES ARE IN INT. 1/4.\n\nNOTE:  Mean annual increment is not computed "
                   "because stand age is zero.\n"),
            std::string::npos);
  EXPECT_EQ(s.find("MEAN ANNUAL INCREMENT"), std::string::npos);
  EXPECT_EQ(r.p.tally.MAI, 0.0f);
}

// Records of a status other than live, marked, cut or dead are not trees
// of the stand: BATOT and the statistics leave them out, so must the tally.
TEST(StandTally, OnlyStandingRecordsAreLive) {
  for (int stat : {0, 4, 5, 1, 6, 9}) {
    Rig r;
    r.p.opt.H = 1;
    r.Add(1, 802, 14.0f, 10, stat, 20, 0.3f);
    StandReport(r.p, kInitial);
    const bool standing = stat == 1 || stat >= 6;
    const TallyFigures& oak = r.p.tally.group[1];
    EXPECT_TRUE(r.p.tally.present[1]) << stat;
    EXPECT_EQ(oak.liveTPA, standing ? 10.0f : 0.0f) << stat;
    EXPECT_EQ(r.p.tally.stand.liveTPA, standing ? 10.0f : 0.0f) << stat;
    EXPECT_EQ(r.p.tally.standVol.resTons > 0, standing) << stat;
    EXPECT_EQ(r.out.str().find("\nWHITE OAK    ") != std::string::npos, standing) << stat;
  }
}

TEST(StandTally, SawtimberAndPoleSplit) {
  Rig r;
  r.p.opt.H = 1;
  // Pine: sawtimber at SAWDBH 9 exactly (sawlog 15 x 2, pulp (20 - 15) x 2);
  // just below it (8.9 in) all of VOL(1), 20 x 3, is pulpwood; a cull gives
  // no pulpwood; a 4.9 in tree none either.
  r.Add(1, 110, 9.0f, 2, 1, 20);
  r.Add(2, 110, 8.9f, 3, 1, 20);
  r.Add(3, 110, 12.0f, 1, 1, 40);
  r.Add(4, 110, 4.9f, 1, 1, 20);
  // Maple sawlog cubic feet 40 exceed the merchantable 30: capped, no pulp.
  r.Add(5, 316, 11.0f, 2, 1, 20);
  StandReport(r.p, kInitial);
  const TallyVolumes& pine = r.p.tally.groupVol[0];
  EXPECT_FLOAT_EQ(pine.sawBdft, 200);
  EXPECT_FLOAT_EQ(pine.sawCuft, 30);
  EXPECT_FLOAT_EQ(pine.pulpCuft, 10 + 60);
  const TallyVolumes& maple = r.p.tally.groupVol[2];
  EXPECT_FLOAT_EQ(maple.sawBdft, 300);
  EXPECT_FLOAT_EQ(maple.sawCuft, 60);
  EXPECT_FLOAT_EQ(maple.pulpCuft, 0);
  EXPECT_FLOAT_EQ(r.p.tally.standVol.sawCuft, 90);
  // MAI = (90 + 70) / 40.
  EXPECT_FLOAT_EQ(r.p.tally.MAI, 4.0f);
}

TEST(StandTally, DebugLinesGoToThePrinterOnly) {
  Rig r;
  r.p.opt.H = 1;
  r.p.opt.F = 1;
  r.p.opt.G = 1;
  r.Add(1, 110, 12.0f, 10, 1, 20);
  StandReport(r.p, kInitial);
  const std::string key = ", ISG=  1, ISPP= 110, DIABH=    12.0, TREEFAC=    10.0, ITREECL= 20\n";
  const std::string weights =
      "VA,VB,VC,VD=       0.50      0.00      0.10      0.00\n"
      "BOLEWT,TOPWT,TOTWT=       0.50      1.00      6.00\n";
  // Residue 0.1 x 10 = 1.0 t, 40 cuft; sawlog 1000 bdft, 150 cuft, 50 above.
  const std::string want = "\n\nTree:   1\n"
                           "     KEY=  4" + key + weights + "     VOLUME =     1.00\n"
                           "     KEY=  5" + key + weights + "     VOLUME =    40.00\n"
                           "Total residue in tons=   1.0, residue in CUFT=  40.0\n"
                           "     KEY=  2" + key + "     VOLUME =  1000.00\n"
                           "     KEY=  1" + key + "     VOLUME =   200.00\n"
                           "     KEY=  3" + key + "     VOLUME =   150.00\n"
                           "TOTALS:\n"
                           "SAWLOG IN BDFT=1000.0, SAWLOG IN CUFT= 150.0, PORTION ABOVE SAWLOG GOING \n"
                           "TO PULPWOOD=  50.0\n";
  EXPECT_EQ(r.prn.str().substr(0, want.size()), want);
  EXPECT_EQ(r.out.str().find("Tree:"), std::string::npos);
  EXPECT_EQ(r.out.str().find("TOTALS:"), std::string::npos);
}

}  // namespace
}  // namespace vando
