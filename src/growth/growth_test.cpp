#include "growth/growth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "stand/tree_file.h"
#include "text/format.h"

// Counts every allocation of the test binary, so that a test can show that
// a growth cycle needs none.
namespace {
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The pair allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace vando {
namespace {

// One group's coefficients: crown c1..c4, potential b1..b6, modifier m1..m3,
// mortality p1..p5.
struct Coefs {
  std::array<float, 4> c;
  std::array<float, 6> b;
  std::array<float, 3> m;
  std::array<float, 5> p;
};

const float kLn9 = std::log(9.0f);

// The plain group makes every step a one-line sum: crown model 4 whatever
// the tree; POT = s (b1 = 1, b2 = 1, POT2 = 1); MOD = m3 = 0.1 because m2 is
// so large that the exponential vanishes; the yearly mortality rate is
// 1 / (1 + e^ln 9) = 0.1. So a tree's basal area grows by 0.1 x L x s per
// interval and its trees per acre shrink by the factor 0.9^L.
const Coefs kPlain{{4, 0, 0, 0}, {1, 1, 0, 1, 0, 0}, {0, 100, 0.1f}, {kLn9, 0, 1, 0, 0}};
// Every coefficient at work.
const Coefs kRich{{6, 0.01f, 2, -0.1f}, {2, 0.8f, 0.5f, 0.2f, 0.01f, 0.05f}, {2, 0.01f, 0.6f},
                  {3, -1.5f, 0.5f, 0.1f, 0.02f}};
// Growth as the plain group; mortality driven by the basal area of larger
// trees alone: X1 = -0.05 BAGTR(j), X2 = e^X1, q = 1 / (1 + e^X2).
const Coefs kCrowded{{4, 0, 0, 0}, {1, 1, 0, 1, 0, 0}, {0, 100, 0.1f}, {0, 1, 0, 0, 0.05f}};

constexpr int gPlain = 1, gRich = 5, gCrowded = 3, gOther = 6;

struct Rig {
  std::istringstream keys;
  std::ostringstream screen, printer;
  Console con{keys, screen, false};
  Program p{con};

  Rig() {
    for (int g = 1; g <= kGroups; ++g) SetGroup(g, kPlain);
    SetGroup(gRich, kRich);
    SetGroup(gCrowded, kCrowded);
    p.st.SITE.fill(60.0f);
    p.st.SITE[gRich - 1] = 70.0f;
    p.opt.A = 5;
    p.opt.B = 5;
    p.st.year = 2000;
    p.st.age = 40;
    p.st.cycle = 1;
    con.AttachPrinter(&printer);
  }

  void SetGroup(int g, const Coefs& k) {
    SpeciesTable& sp = p.sp;
    for (int i = 0; i < 4; ++i) sp.crown[(g - 1) * 4 + i] = k.c[i];
    for (int i = 0; i < 6; ++i) sp.potential[(g - 1) * 6 + i] = k.b[i];
    for (int i = 0; i < 3; ++i) sp.modifier[(g - 1) * 3 + i] = k.m[i];
    for (int i = 0; i < 5; ++i) sp.mortality[(g - 1) * 5 + i] = k.p[i];
  }

  TreeRecord& Add(int g, float dbh, float tpa, int stat = kLive, float cr = 4, float crc = 0) {
    TreeRecord& r = p.trees.at(++p.trees.NUMTRS);
    r = TreeRecord{};
    r.SEQ = p.trees.NUMTRS;
    r.GRP = g;
    r.KELD = 100 + g;
    r.STAT = stat;
    r.CLAS = 20;
    r.DBH = dbh;
    r.TPA = tpa;
    r.BA = dbh * dbh * tpa * 0.005454f;
    r.CR = cr;
    r.CRC = crc;
    return r;
  }

  // The stand totals and the history as a tree list read leaves them.
  void Settle() {
    StandState& st = p.st;
    float ba = 0, tpa = 0, dt = 0;
    for (int i = 1; i <= p.trees.NUMTRS; ++i) {
      const TreeRecord& r = p.trees.at(i);
      if (!Standing(r)) continue;
      ba += r.BA;
      tpa += r.TPA;
      dt += r.DBH * r.TPA;
    }
    st.BATOT = ba;
    st.totalTPA = tpa;
    st.DBAR = tpa > 0 ? dt / tpa : 0;
    st.recentBA.fill(0);
    st.recentBA[0] = ba;
    st.history.count = 0;
    st.history.Append(0, ba, tpa);
  }

  TreeRecord& Tree(int i) { return p.trees.at(i); }
};

std::unique_ptr<Rig> MakeRig() { return std::make_unique<Rig>(); }

// One tree's debug block as the screen shows it.
struct TreeBlock {
  int tree, grp, L;
  float crown, POT, POT1, POT2, MOD, G, newDBH, DBHMORT, q, PMRATE, newTPA;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The fields of a fixed-layout line: literal text, then a field of the given
// width, and so on; empty when the line does not have that layout.
struct Piece {
  std::string_view text;
  int width;
};
std::vector<std::string> Fields(const std::string& line, std::initializer_list<Piece> layout) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (const Piece& piece : layout) {
    if (line.compare(at, piece.text.size(), piece.text) != 0) return {};
    at += piece.text.size();
    if (at + piece.width > line.size()) return {};
    out.push_back(line.substr(at, piece.width));
    at += piece.width;
  }
  return at == line.size() ? out : std::vector<std::string>{};
}

// A field too narrow for its value shows asterisks: NaN here.
float Real(const std::string& field) {
  return field.find('*') == std::string::npos ? std::stof(field) : std::nanf("");
}

std::vector<TreeBlock> Blocks(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  std::vector<TreeBlock> out;
  for (std::size_t k = 1; k + 4 < lines.size(); ++k) {
    auto a = Fields(lines[k], {{"TREE INFO FOR TREE # ", 3}, {", PRAVO CODE=", 4}, {", CROWN=", 9}});
    if (a.empty()) continue;
    auto b = Fields(lines[k + 1], {{" POT=", 9}, {" POT1=", 9}, {" POT2=", 9}});
    auto c = Fields(lines[k + 2],
                    {{" MOD=", 9}, {"     ACTUAL BA GROWTH (1 YR)=", 9}, {"  NEW DBH=", 9}});
    auto d = Fields(lines[k + 3],
                    {{" DBHMORT=", 9}, {"  1 YR PMRATE=", 9}, {"  ", 2}, {" YR PMRATE=", 9}});
    auto e = Fields(lines[k + 4], {{"    NEW TPA=", 9}});
    EXPECT_TRUE(lines[k - 1].empty()) << lines[k];
    EXPECT_FALSE(b.empty() || c.empty() || d.empty() || e.empty()) << lines[k];
    if (b.empty() || c.empty() || d.empty() || e.empty()) continue;
    out.push_back({std::stoi(a[0]), std::stoi(a[1]), std::stoi(d[2]), Real(a[2]), Real(b[0]),
                   Real(b[1]), Real(b[2]), Real(c[0]), Real(c[1]), Real(c[2]), Real(d[0]),
                   Real(d[1]), Real(d[3]), Real(e[0])});
  }
  return out;
}

// BAGTR(1..50) as the cycle end lists them, each after an empty line.
std::vector<float> BagtrLines(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  std::vector<float> v;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    auto f = Fields(lines[k], {{"BAGTR(", 2}, {")=", 9}});
    if (f.empty()) continue;
    EXPECT_TRUE(lines[k - 1].empty()) << lines[k];
    EXPECT_EQ(std::stoi(f[0]), static_cast<int>(v.size()) + 1);
    v.push_back(Real(f[1]));
  }
  return v;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(BoundedExp, HoldsTheArgumentWithin88) {
  struct Case { float x, want; } cases[] = {
      {0.0f, 1.0f},
      {1.0f, 2.7182818f},
      {-2.0f, 0.13533528f},
      {88.0f, 1.6516363e38f},
      {500.0f, 1.6516363e38f},  // held at 88: no overflow
      {-88.0f, 6.0546018e-39f},
      {-500.0f, 6.0546018e-39f},
  };
  for (const auto& c : cases) EXPECT_NEAR(BoundedExp(c.x) / c.want, 1.0f, 1e-5f) << c.x;
}

// Every step of one tree through one five-year interval, against a hand
// calculation with DBH 8, 200 trees per acre, crown 4, site 70.
TEST(GrowCycle, OneRecordOneIntervalStepByStep) {
  auto rig = MakeRig();
  Program& p = rig->p;
  p.opt.F = 1;
  rig->Add(gRich, 8.0f, 200.0f, kLive, 4.0f, 0.3f);
  rig->Settle();
  GrowCycle(p);

  std::vector<TreeBlock> b = Blocks(rig->screen.str());
  ASSERT_EQ(b.size(), 1u);
  const TreeBlock& t = b[0];
  EXPECT_EQ(t.tree, 1);
  EXPECT_EQ(t.grp, gRich);
  EXPECT_EQ(t.L, 5);
  EXPECT_NEAR(t.crown, 4.0f, 1e-6f);  // the crown before growth
  // s = 0.005454 x 64 = 0.349056; s^0.8 = 0.430840
  // POT1 = 2 x 0.430840 - 0.5 x 0.349056 = 0.687152
  EXPECT_NEAR(t.POT1, 0.687152f, 2e-6f);
  // POT2 = 0.2 + 0.01 x 70 + 0.05 x 4 = 1.1
  EXPECT_NEAR(t.POT2, 1.1f, 2e-6f);
  EXPECT_NEAR(t.POT, 0.755867f, 2e-6f);
  // BATOT = BAGTR(9) = 0.349056 x 200 = 69.8112; sqrt(1 - 69.8112/200) = 0.806811
  // MOD = 0.6 (1 - e^(-(0.01 x 64 + 2 / 69.8112) x 0.806811)) = 0.6 (1 - e^-0.539473)
  EXPECT_NEAR(t.MOD, 0.250167f, 2e-6f);
  // G = 0.755867 x 0.250167
  EXPECT_NEAR(t.G, 0.189093f, 2e-6f);
  // new s = 0.349056 + 5 G = 1.294521; DBH = sqrt(1.294521 / 0.005454)
  EXPECT_NEAR(t.newDBH, 15.406249f, 1e-5f);
  EXPECT_NEAR(t.DBHMORT, 8.0f, 1e-6f);
  // X1 = -0.1 x 8 - 0.02 x 69.8112 = -2.196224; e^X1 = 0.111222
  // X2 = 3 - 1.5 x 9^0.5 x 0.111222 = 2.499499; q = 1 / (1 + e^X2)
  EXPECT_NEAR(t.q, 0.075893f, 2e-6f);
  // 1 - (1 - q)^5
  EXPECT_NEAR(t.PMRATE, 0.326076f, 2e-6f);
  EXPECT_TRUE(std::isnan(t.newTPA));  // 134.78 does not fit F9.6

  const TreeRecord& r = rig->Tree(1);
  EXPECT_EQ(r.STAT, kLive);
  EXPECT_NEAR(r.DBH, 15.406249f, 1e-5f);
  // 200 (1 - 0.326076)
  EXPECT_NEAR(r.TPA, 134.784715f, 5e-5f);
  // CAI from one year's growth: sqrt((0.349056 + G) / 0.005454) - 8
  EXPECT_NEAR(r.CAI, 1.933303f, 1e-5f);
  // BA = 1.294521 x 134.784715
  EXPECT_NEAR(r.BA, 174.481577f, 2e-4f);
  EXPECT_NEAR(p.st.BATOT, 174.481577f, 2e-4f);
  EXPECT_NEAR(p.st.totalTPA, 134.784715f, 5e-5f);
  EXPECT_NEAR(p.st.DBAR, 15.406249f, 1e-5f);
  // Window: five years at the new BATOT, then the value read.
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(p.st.recentBA[k], 174.481577f, 2e-4f);
  EXPECT_NEAR(p.st.recentBA[5], 69.8112f, 1e-4f);
  for (int k = 6; k < kWindow; ++k) EXPECT_EQ(p.st.recentBA[k], 0.0f);
  // RUNABA = (5 x 174.481577 + 69.8112) / 6
  EXPECT_NEAR(p.st.RUNABA, 157.036515f, 2e-4f);
  // CR = 0.3 + 6 / (1 + 0.01 RUNABA) + 2 (1 - e^(-0.1 x 15.406249))
  EXPECT_NEAR(r.CR, 4.205804f, 1e-5f);
  EXPECT_NEAR(r.CRC, 0.3f, 1e-7f);
  // Trees dying: 200 x 0.326076 = 65.215285, at the starting DBH.
  EXPECT_NEAR(p.st.mortTPA[gRich - 1][0], 65.215285f, 5e-5f);
  EXPECT_NEAR(p.st.mortBA[gRich - 1][0], 22.763787f, 5e-5f);
  EXPECT_EQ(p.st.year, 2005);
  EXPECT_EQ(p.st.age, 45);
  ASSERT_EQ(p.st.history.count, 2);
  EXPECT_EQ(p.st.history.cycle[1], 1);
  EXPECT_NEAR(p.st.history.ba[1], 174.481577f, 2e-4f);
  EXPECT_NEAR(p.st.history.tpa[1], 134.784715f, 5e-5f);
}

TEST(GrowCycle, IntervalsOfACycle) {
  struct Case { int A, B; std::vector<int> lengths; } cases[] = {
      {5, 10, {5, 5}},
      {3, 10, {3, 3, 3, 1}},
      {10, 10, {10}},
      {4, 10, {4, 4, 2}},
      {1, 3, {1, 1, 1}},
      {7, 9, {7, 2}},
  };
  for (const auto& c : cases) {
    auto rig = MakeRig();
    Program& p = rig->p;
    p.opt.A = c.A;
    p.opt.B = c.B;
    p.opt.F = 1;
    rig->Add(gPlain, 10.0f, 100.0f);
    rig->Settle();
    GrowCycle(p);
    std::vector<int> got;
    for (const TreeBlock& t : Blocks(rig->screen.str())) got.push_back(t.L);
    EXPECT_EQ(got, c.lengths) << "A=" << c.A << " B=" << c.B;
    std::string n = std::to_string(c.lengths.size());
    std::string b = std::to_string(c.B);
    EXPECT_EQ(rig->screen.str().rfind("Trees will be projected in " + std::string(3 - n.size(), ' ') +
                                          n + " intervals for a total of " +
                                          std::string(3 - b.size(), ' ') + b + " years.\n",
                                      0),
              0u)
        << "A=" << c.A << " B=" << c.B;
    EXPECT_EQ(p.st.year, 2000 + c.B);
    EXPECT_EQ(p.st.age, 40 + c.B);
  }
}

// A = 3, B = 10: the plain tree's basal area grows by the factors 1.3, 1.3,
// 1.3 and 1.1, its trees per acre shrink by 0.9^3 three times and 0.9 once.
TEST(GrowCycle, CycleWithARemainderInterval) {
  auto rig = MakeRig();
  Program& p = rig->p;
  p.opt.A = 3;
  p.opt.B = 10;
  rig->Add(gPlain, 10.0f, 100.0f);
  rig->Settle();
  GrowCycle(p);

  const TreeRecord& r = rig->Tree(1);
  // sqrt(1.3^3 x 1.1 x 100) = sqrt(241.67)
  EXPECT_NEAR(r.DBH, 15.545739f, 1e-5f);
  // 100 x 0.9^10
  EXPECT_NEAR(r.TPA, 34.867844f, 2e-5f);
  // The last interval's one-year growth: sqrt(219.7) x (sqrt(1.1) - 1)
  EXPECT_NEAR(r.CAI, 0.723459f, 1e-5f);
  // The stand after each interval: s x TPA.
  const double b1 = 0.5454 * 1.3 * 72.9, b2 = 0.5454 * 1.69 * 53.1441,
               b3 = 0.5454 * 2.197 * 38.742049, b4 = 0.5454 * 2.4167 * 34.8678440;
  EXPECT_NEAR(p.st.BATOT, b4, 1e-4);
  // Window after 3, 3, 3, 1 years: the value read has left it.
  const double window[] = {b4, b3, b3, b3, b2, b2, b2, b1, b1, b1};
  for (int k = 0; k < kWindow; ++k) EXPECT_NEAR(p.st.recentBA[k], window[k], 1e-4) << k;
  EXPECT_NEAR(p.st.RUNABA, (b4 + 3 * (b3 + b2 + b1)) / 10, 1e-4);
  // 100 - 100 x 0.9^10 trees died, all in one class of this group.
  EXPECT_NEAR(p.st.mortTPA[gPlain - 1][0], 65.132156f, 2e-5f);
  EXPECT_EQ(p.st.year, 2010);
  EXPECT_EQ(p.st.age, 50);
}

// Both trees share class index 11. Were BAGTR formed again after the first
// one grew, the second would see another basal area and another rate.
TEST(GrowCycle, BagtrIsFormedOncePerIntervalBeforeAnyTreeGrows) {
  auto rig = MakeRig();
  Program& p = rig->p;
  p.opt.F = 1;
  rig->Add(gCrowded, 10.0f, 100.0f);  // BA 54.54
  rig->Add(gCrowded, 10.5f, 50.0f);   // BA 30.065175
  rig->Settle();
  GrowCycle(p);
  std::vector<TreeBlock> b = Blocks(rig->screen.str());
  ASSERT_EQ(b.size(), 2u);
  // BAGTR(11) = 84.605175; X1 = -4.230259; e^X1 = 0.014549; q = 1 / (1 + e^0.014549)
  EXPECT_NEAR(b[0].q, 0.496363f, 2e-6f);
  EXPECT_NEAR(b[1].q, 0.496363f, 2e-6f);
  std::vector<float> bagtr = BagtrLines(rig->screen.str());
  ASSERT_EQ(bagtr.size(), 50u);
  for (int j = 1; j <= 11; ++j) EXPECT_NEAR(bagtr[j - 1], 84.60518f, 2e-5f) << j;
  for (int j = 12; j <= 50; ++j) EXPECT_EQ(bagtr[j - 1], 0.0f) << j;
}

// The lines at the cycle end hold the basal areas the last interval started from.
TEST(GrowCycle, BagtrLinesShowTheLastInterval) {
  auto rig = MakeRig();
  Program& p = rig->p;
  p.opt.B = 10;
  p.opt.F = 1;
  rig->Add(gPlain, 10.0f, 100.0f);
  rig->Add(gPlain, 20.0f, 10.0f);
  rig->Settle();
  GrowCycle(p);
  std::vector<float> bagtr = BagtrLines(rig->screen.str());
  ASSERT_EQ(bagtr.size(), 50u);
  // After five years: DBH 12.247 (index 13), BA 0.8181 x 59.049 = 48.307987;
  // DBH 24.495 (index 25), BA 3.2724 x 5.9049 = 19.323195.
  for (int j = 1; j <= 13; ++j) EXPECT_NEAR(bagtr[j - 1], 67.63118f, 5e-5f) << j;
  for (int j = 14; j <= 25; ++j) EXPECT_NEAR(bagtr[j - 1], 19.32320f, 2e-5f) << j;
  for (int j = 26; j <= 50; ++j) EXPECT_EQ(bagtr[j - 1], 0.0f) << j;
}

// At 200 sq ft and above the modifier is 0: growth 0.000001 per year, while
// the trees keep dying at the plain group's rate.
TEST(GrowCycle, BasalAreaOf200OrMoreStopsGrowth) {
  for (float batot : {200.0f, 250.0f}) {
    auto rig = MakeRig();
    Program& p = rig->p;
    p.opt.F = 1;
    rig->Add(gPlain, 10.0f, 400.0f);
    rig->Settle();
    p.st.BATOT = batot;
    GrowCycle(p);
    std::vector<TreeBlock> b = Blocks(rig->screen.str());
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].MOD, 0.0f) << batot;
    EXPECT_NEAR(b[0].G, 0.000001f, 1e-9f) << batot;
    const TreeRecord& r = rig->Tree(1);
    // sqrt((0.5454 + 5 x 0.000001) / 0.005454)
    EXPECT_NEAR(r.DBH, 10.0000458f, 2e-6f) << batot;
    EXPECT_NEAR(r.CAI, 0.0000092f, 2e-6f) << batot;
    EXPECT_NEAR(r.TPA, 236.196f, 1e-3f) << batot;  // 400 x 0.9^5
  }
}

// Trees of 49 inches and more share the last class index, 50.
TEST(GrowCycle, TreesAbove49InchesUseIndex50) {
  auto rig = MakeRig();
  Program& p = rig->p;
  p.opt.F = 1;
  rig->Add(gCrowded, 48.5f, 2.0f);  // index 49, BA 25.658343
  rig->Add(gCrowded, 49.0f, 1.0f);  // index 50, BA 13.095054
  rig->Add(gCrowded, 55.0f, 1.0f);  // index 50, BA 16.49835
  rig->Settle();
  GrowCycle(p);
  std::vector<TreeBlock> b = Blocks(rig->screen.str());
  ASSERT_EQ(b.size(), 3u);
  // BAGTR(49) = 55.251747: q = 1 / (1 + e^(e^-2.762587)) = 1 / (1 + e^0.063142)
  EXPECT_NEAR(b[0].q, 0.484223f, 2e-6f);
  // BAGTR(50) = 29.593404: q = 1 / (1 + e^(e^-1.479670)) = 1 / (1 + e^0.227712)
  EXPECT_NEAR(b[1].q, 0.443317f, 2e-6f);
  EXPECT_NEAR(b[2].q, 0.443317f, 2e-6f);
  std::vector<float> bagtr = BagtrLines(rig->screen.str());
  ASSERT_EQ(bagtr.size(), 50u);
  EXPECT_NEAR(bagtr[48], 55.25175f, 5e-5f);
  EXPECT_NEAR(bagtr[49], 29.59340f, 5e-5f);
  EXPECT_NEAR(bagtr[0], 55.25175f, 5e-5f);
}

// A record of 0.05 trees per acre grows once, then dies with all its trees
// counted; in the next interval it is no longer touched.
TEST(GrowCycle, RecordUnderATenthOfATreeDies) {
  auto rig = MakeRig();
  Program& p = rig->p;
  p.opt.B = 10;
  p.opt.F = 1;
  rig->Add(gPlain, 10.0f, 100.0f);
  rig->Add(gPlain, 6.0f, 0.05f, kLive, 3.0f, 2.0f);  // a crown update would give 6
  rig->Settle();
  GrowCycle(p);

  const TreeRecord& r = rig->Tree(2);
  EXPECT_EQ(r.STAT, kDead);
  EXPECT_EQ(r.TPA, 0.0f);
  EXPECT_EQ(r.BA, 0.0f);
  EXPECT_NEAR(r.DBH, 7.348469f, 1e-5f);  // 6 x sqrt(1.5), grown once
  EXPECT_NEAR(r.CAI, 0.292853f, 1e-5f);  // 6 x (sqrt(1.1) - 1)
  EXPECT_EQ(r.CR, 3.0f);
  std::vector<TreeBlock> b = Blocks(rig->screen.str());
  ASSERT_EQ(b.size(), 3u);  // tree 1, tree 2, then tree 1 alone
  EXPECT_EQ(b[1].tree, 2);
  EXPECT_EQ(b[1].q, 1.0f);
  EXPECT_EQ(b[1].PMRATE, 1.0f);
  EXPECT_EQ(b[1].newTPA, 0.0f);
  EXPECT_EQ(b[2].tree, 1);
  // Tree 1 lost 100 (1 - 0.9^10) = 65.132156 trees; tree 2 its 0.05.
  EXPECT_NEAR(p.st.mortTPA[gPlain - 1][0], 65.182156f, 5e-5f);
  // 0.5454 x 40.951 + 0.8181 x 24.181156 + 0.19635 x 0.05
  EXPECT_NEAR(p.st.mortBA[gPlain - 1][0], 42.127096f, 1e-4f);
  EXPECT_NEAR(p.st.totalTPA, 34.867844f, 2e-5f);
}

// A record with no trees at the top of the stand meets BAGTR(j) = 0; its
// competition term counts as 0 instead of dividing by zero.
TEST(GrowCycle, EmptyBagtrTermCountsAsZero) {
  auto rig = MakeRig();
  Program& p = rig->p;
  p.opt.F = 1;
  rig->SetGroup(gOther, {{4, 0, 0, 0}, {1, 1, 0, 1, 0, 0}, {2, 0.001f, 0.5f}, {kLn9, 0, 1, 0, 0}});
  rig->Add(gPlain, 10.0f, 100.0f);
  rig->Add(gOther, 30.0f, 0.0f);
  rig->Settle();
  GrowCycle(p);
  std::vector<TreeBlock> b = Blocks(rig->screen.str());
  ASSERT_EQ(b.size(), 2u);
  // 0.5 (1 - e^(-0.001 x 900 x sqrt(1 - 54.54 / 200))) = 0.5 (1 - e^-0.767537)
  EXPECT_NEAR(b[1].MOD, 0.267922f, 2e-6f);
  const TreeRecord& r = rig->Tree(2);
  EXPECT_TRUE(std::isfinite(r.DBH));
  EXPECT_GT(r.DBH, 30.0f);
  EXPECT_EQ(r.STAT, kDead);
  EXPECT_EQ(r.TPA, 0.0f);
}

TEST(GrowCycle, CrownRatiosAreHeldWithinLimits) {
  struct Case { float crc, want; } cases[] = {
      {-3.6f, 0.5f}, {-3.4f, 0.6f}, {0.0f, 4.0f}, {5.4f, 9.4f}, {5.6f, 9.5f}, {20.0f, 9.5f},
  };
  auto rig = MakeRig();
  Program& p = rig->p;
  p.opt.F = 1;
  for (const auto& c : cases) rig->Add(gPlain, 10.0f, 20.0f, kLive, 4.0f, c.crc);
  rig->Settle();
  GrowCycle(p);
  int i = 0;
  for (const auto& c : cases) {
    const TreeRecord& r = rig->Tree(++i);
    EXPECT_NEAR(r.CR, c.want, 1e-6f) << c.crc;
    EXPECT_EQ(r.CRC, c.crc);
  }
  EXPECT_NE(rig->screen.str().find("\nCR= 0.50000 FOR TREE# 1 FOR DBH=12.24745, RUNABA="),
            std::string::npos);
  EXPECT_NE(rig->screen.str().find("\nCR= 9.50000 FOR TREE# 6 FOR DBH=12.24745, RUNABA="),
            std::string::npos);
}

// Cut and dead records keep everything but their CAI, and neither compete
// nor count; a marked record grows like a live one.
TEST(GrowCycle, CutAndDeadRecordsUntouchedButForCai) {
  auto rig = MakeRig();
  Program& p = rig->p;
  p.opt.B = 10;
  p.opt.F = 1;
  rig->Add(gPlain, 10.0f, 100.0f);
  TreeRecord& cut = rig->Add(gPlain, 30.0f, 20.0f, kCut, 3.0f, -1.0f);
  cut.YRCUT = 2000;
  cut.CAI = 0.4f;
  TreeRecord& dead = rig->Add(gPlain, 25.0f, 0.0f, kDead, 2.0f, -2.0f);
  dead.CAI = 0.3f;
  rig->Add(gPlain, 20.0f, 10.0f, 7);
  rig->Settle();
  const TreeRecord cutBefore = cut, deadBefore = dead;
  GrowCycle(p);

  for (auto [i, before] : {std::pair{2, cutBefore}, std::pair{3, deadBefore}}) {
    const TreeRecord& r = rig->Tree(i);
    EXPECT_EQ(r.STAT, before.STAT);
    EXPECT_EQ(r.DBH, before.DBH);
    EXPECT_EQ(r.TPA, before.TPA);
    EXPECT_EQ(r.BA, before.BA);
    EXPECT_EQ(r.CR, before.CR);
    EXPECT_EQ(r.CRC, before.CRC);
    EXPECT_EQ(r.YRCUT, before.YRCUT);
    EXPECT_EQ(r.CAI, 0.0f);
  }
  const TreeRecord& marked = rig->Tree(4);
  EXPECT_EQ(marked.STAT, 7);
  EXPECT_NEAR(marked.DBH, 30.0f, 1e-5f);  // 20 x sqrt(1.5 x 1.5)
  // Only the live and the marked records: 0.5454 x 2.25 x 100 x 0.9^10 + 2.1816 x 2.25 x 10 x 0.9^10
  EXPECT_NEAR(p.st.BATOT, 59.903305f, 1e-4f);
  EXPECT_NEAR(p.st.totalTPA, 38.354628f, 2e-5f);
  // DBH-weighted mean: (15 x 34.867844 + 30 x 3.4867844) / 38.354628
  EXPECT_NEAR(p.st.DBAR, 16.363636f, 1e-5f);
  int grown = 0;
  for (const TreeBlock& t : Blocks(rig->screen.str())) {
    EXPECT_TRUE(t.tree == 1 || t.tree == 4) << t.tree;
    ++grown;
  }
  EXPECT_EQ(grown, 4);
  // The 30-inch cut tree would put 98.172 sq ft into BAGTR(31).
  std::vector<float> bagtr = BagtrLines(rig->screen.str());
  ASSERT_EQ(bagtr.size(), 50u);
  EXPECT_EQ(bagtr[30], 0.0f);
}

// Tallies go by species group and the class of the diameter at the start of
// each interval: the 4.9-inch tree dies in class 1, then, at 6.0 inches, in
// class 2.
TEST(GrowCycle, MortalityTalliesByGroupAndClass) {
  struct Tree { int g; float dbh; };
  const Tree trees[] = {{gPlain, 3.0f}, {gPlain, 4.9f}, {gOther, 5.0f},
                        {gOther, 10.9f}, {gPlain, 11.0f}, {gOther, 20.0f}};
  // Ten trees per acre each: 4.0951 die in the first five years, 2.4181166
  // in the next five; the second interval starts at DBH x sqrt(1.5).
  const float d1 = 4.0951f, d2 = 2.4181166f;
  struct Death { int g, cls1, cls3; float dbhmort, d; };
  const Death deaths[] = {
      {gPlain, 1, 1, 3.0f, d1},       {gPlain, 1, 1, 3.674235f, d2},
      {gPlain, 1, 1, 4.9f, d1},       {gPlain, 1, 2, 6.001250f, d2},
      {gOther, 1, 2, 5.0f, d1},       {gOther, 1, 2, 6.123724f, d2},
      {gOther, 1, 2, 10.9f, d1},      {gOther, 1, 3, 13.349719f, d2},
      {gPlain, 1, 3, 11.0f, d1},      {gPlain, 1, 3, 13.472194f, d2},
      {gOther, 1, 3, 20.0f, d1},      {gOther, 1, 3, 24.494897f, d2},
  };
  for (int nclass : {1, 3}) {
    auto rig = MakeRig();
    Program& p = rig->p;
    p.opt.B = 10;
    p.st.NCLASS = nclass;
    p.st.classLimit = nclass == 1 ? std::array<float, kMaxClasses>{10000, 0, 0, 0, 0}
                                  : std::array<float, kMaxClasses>{5, 11, 10000, 0, 0};
    for (const Tree& t : trees) rig->Add(t.g, t.dbh, 10.0f);
    rig->Settle();
    GrowCycle(p);
    GroupClassTable wantTPA{}, wantBA{};
    for (const Death& d : deaths) {
      int c = nclass == 1 ? d.cls1 : d.cls3;
      wantTPA[d.g - 1][c - 1] += d.d;
      wantBA[d.g - 1][c - 1] += 0.005454f * d.dbhmort * d.dbhmort * d.d;
    }
    for (int g = 1; g <= kGroups; ++g)
      for (int c = 1; c <= kMaxClasses; ++c) {
        EXPECT_NEAR(p.st.mortTPA[g - 1][c - 1], wantTPA[g - 1][c - 1], 2e-5f)
            << "NCLASS " << nclass << " group " << g << " class " << c;
        EXPECT_NEAR(p.st.mortBA[g - 1][c - 1], wantBA[g - 1][c - 1], 2e-5f)
            << "NCLASS " << nclass << " group " << g << " class " << c;
      }
  }
}

// Without basal area nothing grows: each interval says so and only the year
// and the age advance.
TEST(GrowCycle, ZeroBasalAreaOnlyAdvancesTheCalendar) {
  auto rig = MakeRig();
  Program& p = rig->p;
  p.opt.A = 3;
  p.opt.B = 10;
  p.opt.G = 1;
  p.st.cycle = 2;
  TreeRecord& cut = rig->Add(gPlain, 10.0f, 50.0f, kCut);
  cut.CAI = 0.2f;
  rig->Add(gPlain, 8.0f, 0.0f, kDead);
  rig->Settle();
  p.st.DBAR = 7.5f;  // left from before the trees went
  p.st.recentBA.fill(5.0f);
  p.st.RUNABA = 5.0f;
  const TreeRecord before = cut;
  GrowCycle(p);

  EXPECT_EQ(rig->screen.str(),
            "Trees will be projected in   4 intervals for a total of  10 years.\n"
            "PROJECTION NOT DONE IN YEAR 2003 BECAUSE BATOT <LT>= 0.0\n"
            "PROJECTION NOT DONE IN YEAR 2006 BECAUSE BATOT <LT>= 0.0\n"
            "PROJECTION NOT DONE IN YEAR 2009 BECAUSE BATOT <LT>= 0.0\n"
            "PROJECTION NOT DONE IN YEAR 2010 BECAUSE BATOT <LT>= 0.0\n"
            "\n"
            "\n"
            "Projection for cycle  2 finished.\n");
  EXPECT_EQ(rig->printer.str(),
            "Trees will be projected in   4 intervals for a total of  10 years.\n");
  EXPECT_EQ(p.st.year, 2010);
  EXPECT_EQ(p.st.age, 50);
  EXPECT_EQ(p.st.BATOT, 0.0f);
  EXPECT_EQ(p.st.DBAR, 7.5f);
  EXPECT_EQ(p.st.RUNABA, 0.0f);
  for (float v : p.st.recentBA) EXPECT_EQ(v, 0.0f);
  const TreeRecord& r = rig->Tree(1);
  EXPECT_EQ(r.DBH, before.DBH);
  EXPECT_EQ(r.TPA, before.TPA);
  EXPECT_EQ(r.CAI, 0.0f);
  for (const auto& row : p.st.mortTPA)
    for (float v : row) EXPECT_EQ(v, 0.0f);
  ASSERT_EQ(p.st.history.count, 2);
  EXPECT_EQ(p.st.history.cycle[1], 2);
  EXPECT_EQ(p.st.history.ba[1], 0.0f);
}

// Message level 0 writes two lines; level 1 adds the debug lines, which go
// to the printer as well when G is 1, while the closing line stays on the screen.
TEST(GrowCycle, MessagesByLevelAndPrinter) {
  struct Case { int F, G; int screenTreeBlocks, printerTreeBlocks; } cases[] = {
      {0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 2, 0}, {1, 1, 2, 2}, {3, 1, 2, 2},
  };
  for (const auto& c : cases) {
    auto rig = MakeRig();
    Program& p = rig->p;
    p.opt.B = 10;
    p.opt.F = c.F;
    p.opt.G = c.G;
    rig->Add(gPlain, 10.0f, 100.0f);
    rig->Settle();
    GrowCycle(p);
    const std::string screen = rig->screen.str(), printer = rig->printer.str();
    const std::string trees = "Trees will be projected in   2 intervals for a total of  10 years.\n";
    const std::string finish = "\n\nProjection for cycle  1 finished.\n";
    SCOPED_TRACE("F=" + std::to_string(c.F) + " G=" + std::to_string(c.G));
    EXPECT_EQ(static_cast<int>(Blocks(screen).size()), c.screenTreeBlocks);
    EXPECT_EQ(static_cast<int>(Blocks(printer).size()), c.printerTreeBlocks);
    if (c.F == 0) {
      EXPECT_EQ(screen, trees + finish);
    } else {
      EXPECT_EQ(screen.rfind(trees + "BATOT= 54.5400  DBAR= 10.0000\n\nTREE INFO", 0), 0u);
      EXPECT_EQ(Count(screen, "\nBATOT="), 2);
      EXPECT_EQ(Count(screen, "\nCR="), 2);
      EXPECT_EQ(BagtrLines(screen).size(), 50u);
      EXPECT_EQ(screen.substr(screen.size() - finish.size()), finish);
    }
    EXPECT_EQ(printer.rfind(c.G == 1 ? trees : "", 0), 0u);
    EXPECT_EQ(Count(printer, "Projection for cycle"), 0);
    EXPECT_EQ(Count(printer, "\nCR="), c.G == 1 && c.F != 0 ? 2 : 0);
    EXPECT_EQ(BagtrLines(printer).size(), c.G == 1 && c.F != 0 ? 50u : 0u);
  }
}

// A full history takes no more points; the note comes once per stand.
TEST(GrowCycle, FullStandHistoryIsNotWrittenPast) {
  auto rig = MakeRig();
  Program& p = rig->p;
  rig->Add(gPlain, 10.0f, 100.0f);
  rig->Settle();
  const std::string note = "Stand history is full; later points are not recorded.";
  StandHistory& h = p.st.history;
  // Cycles 0..23, each with a point after management, and 24 once: 49 entries.
  while (h.count < kHistory - 1) h.Append(h.count / 2, 1.0f, 1.0f);
  p.st.cycle = 25;
  GrowCycle(p);  // the 50th entry
  EXPECT_EQ(h.count, kHistory);
  EXPECT_EQ(h.cycle[kHistory - 1], 25);
  EXPECT_EQ(Count(rig->screen.str(), note), 0);
  const float lastBA = h.ba[kHistory - 1];
  for (int cycle = 26; cycle <= 28; ++cycle) {
    p.st.cycle = cycle;
    GrowCycle(p);
  }
  EXPECT_EQ(h.count, kHistory);
  EXPECT_EQ(h.cycle[kHistory - 1], 25);
  EXPECT_EQ(h.ba[kHistory - 1], lastBA);
  EXPECT_EQ(Count(rig->screen.str(), "\n" + note + "\n"), 1);
  EXPECT_LT(rig->screen.str().find(note), rig->screen.str().find("Projection for cycle 27"));
}

TEST(BagtrIndex, AnyFloatGivesAnIndexOf1To50) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case { float dbh; int j; } cases[] = {
      {0.0f, 1},    {0.5f, 1},   {0.999f, 1}, {1.0f, 2},     {48.99f, 49}, {49.0f, 50},
      {1e30f, 50},  {inf, 50},   {std::nanf(""), 50},        {-0.5f, 1},   {-1e30f, 1},
      {-inf, 1},    {-2.0f, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(BagtrIndex(c.dbh), c.j) << c.dbh;
}

// Options the menu would refuse (from a hand-edited option file, say) are
// held to their rules: the calendar never runs backwards, no interval
// shifts the recent-BA window past its end, no mortality is negative.
TEST(GrowCycle, OptionsOutsideTheirRulesDoNoHarm) {
  struct Case { int A, B, years, intervals; } cases[] = {
      {5, -1, 0, 0},
      {0, 10, 10, 10},
      {-3, 4, 4, 4},
      {20, 10, 10, 1},
      {10, 2147483647, kMaxCycleYears, 100},
  };
  for (const auto& c : cases) {
    auto rig = MakeRig();
    Program& p = rig->p;
    p.opt.A = c.A;
    p.opt.B = c.B;
    rig->Add(gPlain, 10.0f, 100.0f);
    rig->Settle();
    const auto site = p.st.SITE;
    GrowCycle(p);
    std::string why = "A=" + std::to_string(c.A) + " B=" + std::to_string(c.B);
    EXPECT_EQ(p.st.year, 2000 + c.years) << why;
    EXPECT_EQ(p.st.age, 40 + c.years) << why;
    EXPECT_EQ(p.st.SITE, site) << why;
    EXPECT_LE(rig->Tree(1).TPA, 100.0f) << why;
    EXPECT_GE(rig->Tree(1).TPA, 0.0f) << why;
    EXPECT_GE(p.st.mortTPA[gPlain - 1][0], 0.0f) << why;
    EXPECT_NE(rig->screen.str().find("Trees will be projected in " + I(c.intervals, 3)),
              std::string::npos)
        << why << "\n" << rig->screen.str().substr(0, 80);
  }
}

TEST(GrowCycle, NeedsNoAllocation) {
  std::istringstream keys;
  std::ostream nowhere(nullptr);
  Console con(keys, nowhere, false);
  auto p = std::make_unique<Program>(con);
  p->opt.A = 3;
  p->opt.B = 10;
  p->st.SITE.fill(60.0f);
  for (int i = 1; i <= kMaxTrees; ++i) {
    TreeRecord& r = p->trees.at(i);
    r.GRP = 1 + i % kGroups;
    r.STAT = kLive;
    r.DBH = 2.0f + 0.1f * static_cast<float>(i);
    r.TPA = 1.5f;
    r.BA = r.DBH * r.DBH * r.TPA * 0.005454f;
    r.CR = 4.0f;
    p->st.BATOT += r.BA;
    p->st.totalTPA += r.TPA;
  }
  p->trees.NUMTRS = kMaxTrees;
  for (int g = 1; g <= kGroups; ++g) {
    p->sp.crown[(g - 1) * 4] = 5.0f;
    p->sp.potential[(g - 1) * 6] = 1.0f;
    p->sp.potential[(g - 1) * 6 + 1] = 1.0f;
    p->sp.potential[(g - 1) * 6 + 3] = 1.0f;
    p->sp.modifier[(g - 1) * 3 + 2] = 0.1f;
  }
  const long before = gAllocations.load();
  GrowCycle(*p);
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_EQ(p->st.year, 10);
}

// Saving after a cycle and projecting the saved list carries on the
// projection: the same figures, to the one decimal the file keeps, as two
// cycles run at once. Growth here multiplies DBH by 1.2 and halves the trees
// every five years, so the saved figures are exact to one decimal.
TEST(GrowCycle, SavedListContinuesTheProjection) {
  const float q = 1.0f - std::pow(0.5f, 0.2f);  // (1 - q)^5 = 1/2
  const Coefs halving{{4, 0, 2, -0.1f}, {1, 1, 0, 0.4f, 0.01f, 0}, {0, 100, 0.088f},
                      {std::log((1 - q) / q), 0, 1, 0, 0}};
  auto setUp = [&](Rig& rig) {
    rig.SetGroup(gPlain, halving);
    rig.p.opt.B = 10;
    rig.p.sp.NSPEC = 1;
    rig.p.sp.keld[0] = 100 + gPlain;
    rig.p.sp.grp[0] = gPlain;
    rig.p.hdr.property = "TEST PROPERTY";
    rig.p.hdr.stand = "S1";
    rig.p.hdr.siteGroup = gPlain;
  };
  auto once = MakeRig();
  setUp(*once);
  once->Add(gPlain, 10.0f, 100.0f, kLive, 5.0f, 0.5f);
  once->Add(gPlain, 15.0f, 40.0f, kLive, 4.0f, -0.5f);
  once->Add(gPlain, 20.0f, 10.0f, kCut, 3.0f, 0.0f);
  once->Add(gPlain, 8.0f, 0.0f, kDead, 2.0f, 0.0f);
  once->Add(gPlain, 5.0f, 0.05f, kLive, 4.0f, 0.0f);
  once->Settle();
  GrowCycle(once->p);

  std::ostringstream saved;
  WriteTreeList(once->p, saved);
  auto again = MakeRig();
  setUp(*again);
  std::istringstream file(saved.str());
  ReadTreeListStream(again->p, file, false);
  again->p.st.cycle = 2;
  GrowCycle(again->p);

  once->p.st.cycle = 2;
  GrowCycle(once->p);

  const Program& a = once->p;
  const Program& b = again->p;
  EXPECT_EQ(b.st.year, a.st.year);
  EXPECT_EQ(b.st.age, a.st.age);
  ASSERT_EQ(b.trees.NUMTRS, a.trees.NUMTRS);
  for (int i = 1; i <= a.trees.NUMTRS; ++i) {
    const TreeRecord &x = a.trees.at(i), &y = b.trees.at(i);
    EXPECT_EQ(y.STAT, x.STAT) << i;
    EXPECT_NEAR(y.DBH, x.DBH, 0.05f) << i;
    EXPECT_NEAR(y.TPA, x.TPA, 0.05f) << i;
    EXPECT_NEAR(y.CR, x.CR, 0.05f) << i;
  }
  EXPECT_NEAR(b.st.BATOT, a.st.BATOT, 0.05f);
  EXPECT_NEAR(b.st.totalTPA, a.st.totalTPA, 0.05f);
  EXPECT_NEAR(b.st.DBAR, a.st.DBAR, 0.05f);
  // The figures themselves: DBH 10 x 1.2^4, 100 / 16 trees.
  EXPECT_NEAR(a.trees.at(1).DBH, 20.736f, 1e-4f);
  EXPECT_NEAR(a.trees.at(1).TPA, 6.25f, 1e-4f);
  EXPECT_EQ(a.trees.at(5).STAT, kDead);
}

}  // namespace
}  // namespace vando
