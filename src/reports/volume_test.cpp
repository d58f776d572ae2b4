#include <gtest/gtest.h>

#include <cmath>

#include "reports/report_test_rig.h"

namespace vando {
namespace {

using testing::Rig;

// The growth-form equation written out again, in double precision.
double GF(double c1, double c2, double c3, double c4, double S, double D) {
  return c1 * std::pow(S, c2) * (1.0 - std::exp(-c3 * std::pow(D, c4)));
}

// White oak (group 2) coefficients of the rig, site index 65.
constexpr double S = 65;
double CFMA(double D) { return GF(3.0, 0.6, 0.004, 2.1, S, D); }
double CFMU(double D) { return GF(2.0, 0.6, 0.005, 2.0, S, D); }
double BFSAW(double D) { return GF(20.0, 0.7, 0.0015, 2.3, S, D); }
double CFSAW(double D) { return GF(2.5, 0.6, 0.002, 2.2, S, D); }
double Top1(double D) { return 0.0004 * std::pow(D, 2.1); }   // tons per tree, set 1
double Top2(double D) { return 0.0005 * std::pow(D, 2.1); }   // set 2
double Bole2(double D) { return 0.0008 * std::pow(D, 2.3); }
double SmallTree(double D) { return 3.912 * std::pow(D, 2.43239); }  // pounds per tree

struct Case {
  const char* what;
  int KEY, KELD, STAT, CLAS;
  float DBH, TPA;
  int H;
  double want;
  int GRP = 2;  // white oak unless stated
};

TEST(Vol, FiguresAgainstHandCalculation) {
  const double tpa = 10;
  const Case cases[] = {
      // Merchantable cubic feet begin at exactly 5 inches.
      {"5.0 in merch", 1, 802, 1, 20, 5.0f, 10, 1, CFMA(5) * tpa},
      {"4.9 in merch", 1, 802, 1, 20, 4.9f, 10, 1, 0},
      {"5.0 in residue uses weights", 4, 802, 1, 20, 5.0f, 10, 1, Top1(5) * tpa},
      {"5.0 in residue cuft", 5, 802, 1, 20, 5.0f, 10, 1, Top1(5) * tpa * 2000 / 62},
      // The sawlog limit is inclusive (SAWDBH 11 for white oak).
      {"at SAWDBH bdft", 2, 802, 1, 20, 11.0f, 10, 1, BFSAW(11) * tpa},
      {"at SAWDBH cuft", 3, 802, 1, 20, 11.0f, 10, 1, CFSAW(11) * tpa},
      {"below SAWDBH bdft", 2, 802, 1, 20, 10.9f, 10, 1, 0},
      {"below SAWDBH cuft", 3, 802, 1, 20, 10.9f, 10, 1, 0},
      // Tree classes at 14 inches.
      {"class 20 merch", 1, 802, 1, 20, 14.0f, 10, 1, CFMA(14) * tpa},
      {"class 30 merch", 1, 802, 1, 30, 14.0f, 10, 1, CFMU(14) * tpa},
      {"class 40 merch", 1, 802, 1, 40, 14.0f, 10, 1, 0},
      {"class 30 bdft", 2, 802, 1, 30, 14.0f, 10, 1, 0},
      {"class 40 bdft", 2, 802, 1, 40, 14.0f, 10, 1, 0},
      {"class 30 sawlog cuft", 3, 802, 1, 30, 14.0f, 10, 1, 0},
      {"class 20 residue", 4, 802, 1, 20, 14.0f, 10, 1, Top1(14) * tpa},
      {"class 30 residue, set 2 tops", 4, 802, 1, 30, 14.0f, 10, 1, Top2(14) * tpa},
      {"class 40 residue, whole tree", 4, 802, 1, 40, 14.0f, 10, 1,
       (Bole2(14) + Top2(14)) * tpa},
      {"class 40 residue cuft", 5, 802, 1, 40, 14.0f, 10, 1,
       (Bole2(14) + Top2(14)) * tpa * 2000 / 62},
      // Small trees are all residue, whatever their class.
      {"4.9 in tons", 4, 802, 1, 20, 4.9f, 10, 1, tpa * SmallTree(4.9) / 2000},
      {"4.9 in tons, cull", 4, 802, 1, 40, 4.9f, 10, 1, tpa * SmallTree(4.9) / 2000},
      {"4.9 in cuft", 5, 802, 1, 30, 4.9f, 10, 1, tpa * SmallTree(4.9) / 62},
      // Second rule: hardwood column 0.30 + 0.02 (row - 1), softwood 0.60 + ...
      {"H2 9.0 in row 1, flat pine", 2, 110, 1, 20, 9.0f, 10, 2, 100 * tpa * 0.60, 1},
      {"H2 10.9 in row 1, flat pine", 2, 110, 1, 20, 10.9f, 10, 2, 100 * tpa * 0.60, 1},
      {"H2 11.0 in row 2, flat pine", 2, 110, 1, 20, 11.0f, 10, 2, 100 * tpa * 0.62, 1},
      {"H2 KELD 299 softwood column", 2, 299, 1, 20, 11.0f, 10, 2, BFSAW(11) * tpa * 0.62},
      {"H2 KELD 300 hardwood column", 2, 300, 1, 20, 11.0f, 10, 2, BFSAW(11) * tpa * 0.32},
      {"H2 12.9 in row 2", 2, 802, 1, 20, 12.9f, 10, 2, BFSAW(12.9) * tpa * 0.32},
      {"H2 20 in row 6", 2, 802, 1, 20, 20.0f, 10, 2, BFSAW(20) * tpa * 0.40},
      {"H2 32.9 in row 12", 2, 802, 1, 20, 32.9f, 10, 2, BFSAW(32.9) * tpa * 0.52},
      {"H2 33 in row 13", 2, 802, 1, 20, 33.0f, 10, 2, BFSAW(33) * tpa * 0.54},
      {"H2 40 in row 13", 2, 802, 1, 20, 40.0f, 10, 2, BFSAW(40) * tpa * 0.54},
      {"H2 40 in softwood row 13", 2, 110, 1, 20, 40.0f, 10, 2, BFSAW(40) * tpa * 0.84},
      {"H1 40 in no ratio", 2, 110, 1, 20, 40.0f, 10, 1, BFSAW(40) * tpa},
      // Marked and cut records are measured like live ones.
      {"marked record", 1, 802, 7, 20, 14.0f, 10, 1, CFMA(14) * tpa},
      {"cut record", 2, 802, 2, 20, 14.0f, 10, 1, BFSAW(14) * tpa},
      // Invalid calls give 0 (with the error line, checked below).
      {"KEY 0", 0, 802, 1, 20, 14.0f, 10, 1, 0},
      {"KEY 6", 6, 802, 1, 20, 14.0f, 10, 1, 0},
      {"dead record", 1, 802, 3, 20, 14.0f, 10, 1, 0},
      {"zero DBH", 4, 802, 1, 20, 0.0f, 10, 1, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.p.opt.H = c.H;
    rig.Add(1, c.KELD, c.DBH, c.TPA, c.STAT, c.CLAS);
    rig.p.trees.at(1).GRP = c.GRP;
    rig.p.trees.Load(1);
    const float got = VOL(rig.p, c.KEY);
    EXPECT_NEAR(got, c.want, 1e-4 * std::max(1.0, std::fabs(c.want))) << c.what;
  }
}

// Literal figures worked on a calculator, as a check on the formulas above.
TEST(Vol, LiteralFigures) {
  Rig rig;
  rig.Add(1, 802, 4.9f, 10, 1, 20);  // 3.912 x 4.9^2.43239 = 186.735 lb per tree
  rig.Add(2, 802, 14.0f, 10, 1, 20);
  rig.p.trees.Load(1);
  EXPECT_NEAR(VOL(rig.p, 4), 0.93367f, 1e-4f);
  EXPECT_NEAR(VOL(rig.p, 5), 30.1185f, 1e-3f);  // / 62 lb per cuft
  rig.p.trees.Load(2);
  // 3 x 65^0.6 x (1 - e^(-0.004 x 14^2.1)) = 23.4874 cuft per tree
  EXPECT_NEAR(VOL(rig.p, 1), 234.874f, 1e-2f);
}

TEST(Vol, ErrorLineWhateverTheMessageLevel) {
  for (int F : {0, 3}) {
    Rig rig;
    rig.p.opt.F = F;
    rig.p.opt.G = 1;
    rig.Add(1, 802, 14.0f, 10, 1, 20);
    rig.p.trees.Load(1);
    EXPECT_EQ(VOL(rig.p, 0), 0.0f);
    EXPECT_EQ(rig.out.str(), "ERROR IN FUNCTION VOL.  VOLUME SET TO 0\n") << F;
    EXPECT_EQ(rig.prn.str(), "") << "the error line is for the screen only";
  }
}

TEST(Vol, NoOutputInRangeAtLevelZero) {
  Rig rig;
  rig.Add(1, 802, 3.0f, 10, 1, 40);
  rig.p.trees.Load(1);
  for (int key = 1; key <= 5; ++key) VOL(rig.p, key);
  EXPECT_EQ(rig.out.str(), "");
}

TEST(Vol, DebugLines) {
  Rig rig;
  rig.p.opt.F = 1;
  rig.p.opt.G = 1;
  rig.Add(7, 110, 14.0f, 2.5f, 1, 20);  // flat pine: merch 20 cuft a tree
  rig.p.trees.Load(1);
  EXPECT_NEAR(VOL(rig.p, 1), 50.0f, 1e-4f);
  // Residue: VA..VD 0.5, 0, 0.1, 0; bole 0.5 t a tree, top 0.1 x 2.5 = 0.25 t,
  // total 0.6 x 2.5 = 1.5 t per acre; the residue is the top: 0.25 t.
  EXPECT_NEAR(VOL(rig.p, 4), 0.25f, 1e-5f);
  const std::string want =
      "     KEY=  1, ISG=  1, ISPP= 110, DIABH=    14.0, TREEFAC=     2.5, ITREECL= 20\n"
      "     VOLUME =    50.00\n"
      "     KEY=  4, ISG=  1, ISPP= 110, DIABH=    14.0, TREEFAC=     2.5, ITREECL= 20\n"
      "VA,VB,VC,VD=       0.50      0.00      0.10      0.00\n"
      "BOLEWT,TOPWT,TOTWT=       0.50      0.25      1.50\n"
      "     VOLUME =     0.25\n";
  EXPECT_EQ(rig.out.str(), want);
  EXPECT_EQ(rig.prn.str(), want);
}

TEST(Vol, DebugLinesStayOffThePrinterWithoutG) {
  Rig rig;
  rig.p.opt.F = 1;
  rig.Add(7, 110, 14.0f, 2.5f, 1, 20);
  rig.p.trees.Load(1);
  VOL(rig.p, 3);
  EXPECT_NE(rig.out.str(), "");
  EXPECT_EQ(rig.prn.str(), "");
}

}  // namespace
}  // namespace vando
