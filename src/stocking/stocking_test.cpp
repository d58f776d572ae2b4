#include "stocking/stocking.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace vando {
namespace {

struct Tree {
  int GRP;
  float DBH, TPA;
};

struct Stand {
  std::istringstream in;
  std::ostringstream out;
  Console con{in, out, false};
  Program p{con};
  explicit Stand(const std::vector<Tree>& trees) {
    for (const Tree& t : trees) {
      TreeRecord& r = p.trees.row.at(p.trees.NUMTRS++);
      r.GRP = t.GRP;
      r.DBH = t.DBH;
      r.TPA = t.TPA;
      r.BA = t.DBH * t.DBH * t.TPA * kBAFactor;
      r.STAT = kLive;
    }
  }
};

// Worked by hand. The ray of diameter D is BA = 0.005454 D^2 TPA; on the
// segment from (T1, B1) to (T2, B2) it crosses at t = (B1 - s T1) /
// (s (T2 - T1) - (B2 - B1)), s = 0.005454 D^2.
//  A. Oak, 250 trees of 8.5 in: BA 98.512875, s 0.3940515; A-line between
//     8 and 9 in, t 0.539848: (278.3881, 109.6992), 89.8027 %; B-line t
//     0.535054: (161.4133, 63.6052); SDI 250 x 0.85^1.605 = 192.6005.
//  B. 300 shortleaf pine of 6 in and 100 oaks of 4 in: pine holds 87 % of
//     58.9032 + 8.7264 = 67.6296 sq ft; QMD sqrt(31) = 5.567764, s
//     0.169074; A-line between 5 and 6 in, t 0.616077: (591.0348, 99.92861),
//     67.6779 %; B-line t 0.611030: (445.2323, 75.27721); SDI 300 x
//     0.6^1.605 + 100 x 0.4^1.605 = 155.1237.
//  C. Oak, 50 trees of 18 in, past the 14-inch point: BA 88.3548, s
//     1.767096; the 12-14 in A-line segment carried on, t 2.147401:
//     (73.25137, 129.4422), 68.2581 %; B-line t 2.086436: (41.92553,
//     74.08644); SDI 50 x 1.8^1.605 = 128.4347.
//  D. Shortleaf pine, 2000 trees of 2 in, short of the 3-inch point: BA
//     43.632, s 0.021816; the 3-4 in segment carried back, t -1.607006:
//     (2012.051, 43.89491), 99.4010 %; B-line t -1.574590: (1589.637,
//     34.67951); SDI 2000 x 0.2^1.605 = 151.0717.
TEST(Stocking, StandsWorkedByHandOnBothGuidesAndBeyondTheTables) {
  struct Case {
    const char* name;
    std::vector<Tree> trees;
    int guide;
    float percent, bBA, bTPA, SDI, aBA, aTPA;
  } cases[] = {
      {"A", {{20, 8.5f, 250}}, kOakGuide, 89.8027f, 63.6052f, 161.4133f, 192.6005f, 109.6992f,
       278.3881f},
      {"B", {{2, 6, 300}, {22, 4, 100}}, kPineGuide, 67.6779f, 75.27721f, 445.2323f, 155.1237f,
       99.92861f, 591.0348f},
      {"C", {{20, 18, 50}}, kOakGuide, 68.2581f, 74.08644f, 41.92553f, 128.4347f, 129.4422f,
       73.25137f},
      {"D", {{2, 2, 2000}}, kPineGuide, 99.4010f, 34.67951f, 1589.637f, 151.0717f, 43.89491f,
       2012.051f},
  };
  for (const Case& c : cases) {
    Stand s(c.trees);
    const StockingFigures f = StandStocking(s.p);
    ASSERT_TRUE(f.defined) << c.name;
    EXPECT_EQ(f.guide, c.guide) << c.name;
    EXPECT_NEAR(f.percent, c.percent, 2e-3) << c.name;
    EXPECT_NEAR(f.bBA, c.bBA, 1e-3) << c.name;
    EXPECT_NEAR(f.bTPA, c.bTPA, 2e-3) << c.name;
    EXPECT_NEAR(f.SDI, c.SDI, 1e-3) << c.name;
    float tpa = 0, ba = 0;
    for (const Tree& t : c.trees) tpa += t.TPA, ba += t.DBH * t.DBH * t.TPA * kBAFactor;
    const GuidePoint a = LineOnRay(Guide(c.guide), true, QuadraticMeanDiameter(tpa, ba));
    EXPECT_NEAR(a.BA, c.aBA, 1e-3) << c.name;
    EXPECT_NEAR(a.TPA, c.aTPA, 2e-3) << c.name;
  }
}

// A tabulated point's own ray crosses its line at that point.
TEST(Stocking, TheLinesPassThroughTheTabulatedPoints) {
  for (int type : {kOakGuide, kPineGuide}) {
    const StockingGuide& g = Guide(type);
    for (int k = 0; k < kGuidePoints; ++k) {
      // The diameter of the point's own ray.
      const float d = QuadraticMeanDiameter(g.aTPA[k], g.aBA[k]);
      const GuidePoint a = LineOnRay(g, true, d);
      EXPECT_NEAR(a.BA, g.aBA[k], 1e-3) << type << " " << k;
      EXPECT_NEAR(a.TPA, g.aTPA[k], 1e-2) << type << " " << k;
    }
  }
}

TEST(Stocking, GuideOfTheLargerShareAsTheMenuShowsItOakOnATie) {
  struct Case { float oak, pine; int guide; } cases[] = {
      {0, 0, kOakGuide},      {50, 50, kOakGuide},  {40.3f, 40.4f, kOakGuide},  // both show 40
      {40.4f, 40.6f, kPineGuide}, {10, 90, kPineGuide}, {60, 0, kOakGuide},
  };
  for (const Case& c : cases) EXPECT_EQ(GuideOfShares(c.oak, c.pine), c.guide) << c.oak;
  // Neither oak nor shortleaf pine: oak; a plan's choice overrides the shares.
  Stand maple({{10, 8, 100}});
  EXPECT_EQ(StandGuide(maple.p), kOakGuide);
  maple.p.guideChoice = kPineGuide;
  EXPECT_EQ(StandStocking(maple.p).guide, kPineGuide);
}

TEST(Stocking, NoFiguresWithoutStandingTrees) {
  Stand s({{20, 8, 100}});
  s.p.trees.at(1).STAT = kCut;
  EXPECT_FALSE(StandStocking(s.p).defined);
  EXPECT_FALSE(StandStocking(Stand({}).p).defined);
}

}  // namespace
}  // namespace vando
