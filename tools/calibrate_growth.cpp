// Projects the reference stands of the growth calibration with the default
// species table and prints their course beside the target ranges. Every
// stand is projected in four builds: the tree list of the repository, two
// drawn from the stand's description with fixed seeds, and a third draw with
// every crown ratio left unmeasured, as in most cruise data; each figure is
// reported for all four and judged by the worst, which is named. Exits 1
// when a figure of any build leaves its range, 2 when the inputs cannot be
// read.
//
//   calibrate_growth [SOURCE_DIR [SPECIES_FILE]]
//   calibrate_growth --build STAND SEED [SOURCE_DIR]   (STAND R1, R3, R4 or R5)
//   calibrate_growth --build-unmeasured STAND SEED [SOURCE_DIR]
//
// SOURCE_DIR holds data/ROVOZED.DAT, the sample stands of data/ and
// tests/fixtures/calib/R1.DAT, R3.DAT, R4.DAT, R5.DAT;
// SPECIES_FILE replaces data/ROVOZED.DAT (for trying coefficients).
// --build writes the tree list drawn with SEED to standard output;
// --build-unmeasured the same draw with every crown ratio 0.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "growth/growth.h"
#include "manage/manage.h"
#include "reports/reports.h"
#include "stand/species_file.h"
#include "stand/tree_file.h"
#include "text/format.h"

namespace fs = std::filesystem;
using namespace vando;

namespace {

constexpr int kCycles = 3;  // 30 years in cycles of 10, intervals of 5

// Percent stocking N (a0 + a1 Dbar + a2 Dq^2) of an upland oak guide line.
struct StockingLine {
  float a0, a1, a2;
};
constexpr StockingLine kOakA{-0.00507f, 0.01698f, 0.00317f};
constexpr StockingLine kOakB{0.0175f, 0.0205f, 0.0060f};

// The shortleaf pine chart VANDO draws: D, A-line BA, B-line BA.
constexpr std::array<std::array<float, 3>, 10> kPineGuide{{{3, 68, 52},
                                                           {4, 83, 63},
                                                           {5, 95, 71},
                                                           {6, 103, 78},
                                                           {7, 111, 83},
                                                           {8, 116, 87},
                                                           {9, 121, 91},
                                                           {10, 125, 93},
                                                           {12, 131, 98},
                                                           {14, 136, 102}}};

bool IsOak(int g) { return g >= 20 && g <= 28; }

// Standing totals of a tree list.
struct Totals {
  float tpa = 0, ba = 0, dbar = 0, dq = 0;
};

Totals Sum(const TreeList& t) {
  Totals s;
  float dsum = 0;
  for (int i = 1; i <= t.NUMTRS; ++i) {
    const TreeRecord& r = t.at(i);
    if (!Standing(r)) continue;
    s.tpa += r.TPA;
    s.ba += r.BA;
    dsum += r.DBH * r.TPA;
  }
  if (s.tpa > 0) {
    s.dbar = dsum / s.tpa;
    s.dq = std::sqrt(s.ba / (kBAFactor * s.tpa));
  }
  return s;
}

float Stocking(const StockingLine& l, const Totals& s) {
  return s.tpa * (l.a0 + l.a1 * s.dbar + l.a2 * s.dq * s.dq);
}

// Linear in the guide's table, extended along its end segments.
float PineGuide(float d, int column) {
  std::size_t k = 1;
  while (k + 1 < kPineGuide.size() && kPineGuide[k][0] < d) ++k;
  const auto &lo = kPineGuide[k - 1], &hi = kPineGuide[k];
  return lo[column] + (hi[column] - lo[column]) * (d - lo[0]) / (hi[0] - lo[0]);
}

// The tree list at one cycle.
struct Snapshot {
  int year = 0, age = 0;
  Totals total;
  std::array<TreeRecord, kMaxTrees> rec{};
};

struct Course {
  int numtrs = 0;
  std::array<Snapshot, kCycles + 1> at{};
};

class Bench {
 public:
  Bench(const fs::path& source, const fs::path& speciesFile)
      : source_(source), con_(keys_, sink_, false) {
    // The species set-up opens its printer file beside the table: keep both
    // in a scratch folder rather than in the source tree.
    scratch_ = fs::temp_directory_path() / ("vando_calib_" + std::to_string(::getpid()));
    fs::create_directories(scratch_);
    fs::copy_file(speciesFile, scratch_ / "ROVOZED.DAT", fs::copy_options::overwrite_existing);
    base_ = std::make_unique<Program>(con_);
    LoadSpeciesTable(*base_, scratch_, printer_);
  }
  ~Bench() {
    printer_.close();
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }

  // A tree list of the source tree, by its path there (the reference stands
  // live in tests/fixtures/calib).
  std::unique_ptr<Program> Read(const std::string& name, const fs::path& folder = "tests/fixtures/calib") {
    std::ifstream in(source_ / folder / name);
    if (!in) {
      std::cerr << "cannot open " << (folder / name).string() << "\n";
      std::exit(2);
    }
    return ReadFrom(name, in);
  }
  // A tree list given as its text (a drawn build).
  std::unique_ptr<Program> ReadText(const std::string& name, const std::string& text) {
    std::istringstream in(text);
    return ReadFrom(name, in);
  }

  const SpeciesTable& species() const { return base_->sp; }

  // What the program wrote on its screen (to explain a stop).
  std::string Screen() const { return sink_.str(); }

  // Answers for the next dialogue the console reads.
  void Type(const std::string& keys) {
    keys_.clear();
    keys_.str(keys);
    sink_.str("");
  }

  static void Take(const Program& p, Snapshot& s) {
    s.year = p.st.year;
    s.age = p.st.age;
    s.total = Sum(p.trees);
    s.rec = p.trees.row;
  }

  static Course Project(Program& p) {
    Course c;
    c.numtrs = p.trees.NUMTRS;
    Take(p, c.at[0]);
    for (int k = 1; k <= kCycles; ++k) {
      p.st.cycle = k;
      p.st.mortTPA = {};
      p.st.mortBA = {};
      GrowCycle(p);
      Take(p, c.at[k]);
    }
    return c;
  }

 private:
  std::unique_ptr<Program> ReadFrom(const std::string& name, std::istream& in) {
    auto p = std::make_unique<Program>(con_);
    p->sp = base_->sp;
    p->opt = base_->opt;
    p->opt.A = 5;
    p->opt.B = 10;
    p->opt.F = 0;
    p->opt.G = 0;
    p->hdr.fileName = name;
    ReadTreeListStream(*p, in, false);
    return p;
  }

  fs::path source_, scratch_;
  std::istringstream keys_;
  std::ostringstream sink_;
  std::ofstream printer_;
  Console con_;
  std::unique_ptr<Program> base_;
};

// Mean yearly diameter growth over the first cycle of the records picked by
// `take` at the start, weighted by their trees at the end of it.
template <typename Pick>
float FirstCycleGrowth(const Course& c, Pick take) {
  float w = 0, sum = 0;
  for (int i = 0; i < c.numtrs; ++i) {
    const TreeRecord &a = c.at[0].rec[i], &b = c.at[1].rec[i];
    if (!Standing(a) || !Standing(b) || !take(a)) continue;
    sum += b.TPA * (b.DBH - a.DBH) / 10.0f;
    w += b.TPA;
  }
  return w > 0 ? sum / w : 0;
}

// Yearly mortality rate, percent, over the first cycle of the trees in a
// diameter range at its start.
float FirstCycleMortality(const Course& c, float from, float below) {
  float n0 = 0, n1 = 0;
  for (int i = 0; i < c.numtrs; ++i) {
    const TreeRecord &a = c.at[0].rec[i], &b = c.at[1].rec[i];
    if (!Standing(a) || a.DBH < from || a.DBH >= below) continue;
    n0 += a.TPA;
    n1 += Standing(b) ? b.TPA : 0.0f;
  }
  return n0 > 0 ? 100.0f * (1.0f - std::pow(n1 / n0, 0.1f)) : 0;
}

// Share (percent of trees) of the standing records over 10 inches whose crown
// ratio code lies within 3.0..5.5.
float CrownShare(const Snapshot& s, int numtrs) {
  float in = 0, all = 0;
  for (int i = 0; i < numtrs; ++i) {
    const TreeRecord& r = s.rec[i];
    if (!Standing(r) || r.DBH <= 10.0f) continue;
    all += r.TPA;
    if (r.CR >= 3.0f && r.CR <= 5.5f) in += r.TPA;
  }
  return all > 0 ? 100.0f * in / all : 0;
}

// One-year diameter growth of a 12-inch probe with crown ratio 4.0 of each
// group, set into the R1 stand: the probes hold no trees, so they change
// nothing around them.
std::array<float, kGroups> ProbeGrowth(Program& p) {
  const int first = p.trees.NUMTRS + 1;
  for (int g = 1; g <= kGroups; ++g) {
    TreeRecord& r = p.trees.at(++p.trees.NUMTRS);
    r = TreeRecord{};
    r.SEQ = 900 + g;
    r.GRP = g;
    r.STAT = kLive;
    r.DBH = 12.0f;
    r.CR = 4.0f;
  }
  p.opt.A = 1;
  p.opt.B = 1;
  GrowCycle(p);
  std::array<float, kGroups> cai{};
  for (int g = 1; g <= kGroups; ++g) cai[g - 1] = p.trees.at(first + g - 1).CAI;
  return cai;
}

// A figure with two decimals, without the leading blanks.
std::string Num(float v) {
  std::string s = F(v, 12, 2);
  return s.substr(s.find_first_not_of(' '));
}

struct Check {
  std::string id, figure;
  float lo, hi, got;
  bool ok() const { return got >= lo && got <= hi; }
};

// The course of a stand, cycle by cycle; `extra` adds the columns headed by
// `heading`.
void PrintCourse(const std::string& name, const Course& c, const std::string& heading,
                 const std::function<std::string(const Snapshot&)>& extra, int cycles = kCycles) {
  std::cout << "\n" << name << "\n";
  std::cout << "  year  age    TPA     BA    Dq  Dbar  " << heading << "\n";
  for (int k = 0; k <= cycles; ++k) {
    const Snapshot& s = c.at[k];
    std::cout << I(s.year, 6) << I(s.age, 5) << F(s.total.tpa, 7, 1) << F(s.total.ba, 7, 1)
              << F(s.total.dq, 6, 2) << F(s.total.dbar, 6, 2) << extra(s) << "\n";
  }
}

// Mean yearly mortality, percent of the trees, over the whole projection.
float AnnualMortality(const Course& c) {
  const float n0 = c.at[0].total.tpa, n1 = c.at[kCycles].total.tpa;
  return n0 > 0 ? 100.0f * (1.0f - std::pow(n1 / n0, 1.0f / (10.0f * kCycles))) : 0;
}

// Merchantable cubic feet per acre (volume key 1) of the standing records.
float MerchVolume(Program& p, const Snapshot& s, int numtrs) {
  float v = 0;
  for (int i = 0; i < numtrs; ++i) {
    if (!Standing(s.rec[i])) continue;
    p.trees.cur = s.rec[i];
    v += VOL(p, 1);
  }
  return v;
}


// ---------------------------------------------------------------------------
// Drawn builds of the reference stands.
//
// Each stand's description gives its trees per acre, basal area, DBH range,
// species shares, tree classes and whether crowns are measured. A build
// keeps the header and site lines of the description and draws its records:
// species in their shares (record counts in proportion, then shuffled),
// diameters from a normal curve cut to the DBH range (around the species'
// own mean where the description gives one; where the description gives
// the range, one record stands at each of its ends), stretched about the
// smallest DBH until the basal area is the description's, then written to
// 0.1 in.
// Every record holds the same trees per acre. The generator is
// std::mt19937 seeded with 1000 x the stand's number + the build's seed.

// How a build is made: the repository's file, or a draw whose crowns are
// the description's or all left unmeasured (0).
struct BuildKind {
  unsigned seed;
  bool drawn, crowns;
};
constexpr std::array<BuildKind, 4> kBuilds{{{0, false, true}, {1, true, true}, {2, true, true}, {3, true, false}}};

struct Kind {
  std::vector<int> keld;  // one drawn per record
  float share;            // of the records
  float mean;             // DBH mean of its curve, inches
};

struct Description {
  int number;
  const char* file;
  const char* header;  // header and site lines
  int records;         // of a drawn build
  float tpa, ba, dmin, dmax, sd;
  std::vector<Kind> kinds;
  float class30, class40;  // shares of the records
  bool crowns;             // measured, 2.0 at 2 in rising to 5.0 at 16 in
  bool spans;              // the DBH range is the description's: one record at each end
};

const std::vector<Description>& Descriptions() {
  static const std::vector<Description> d = {
      {1, "R1.DAT",
       "REFERENCE R1    R1          2020      40      21       0      74\n"
       "   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
       "   0   0   0  65  65  65  65  65  65  65  65  65   0   0   0\n",
       150, 300, 110, 2, 20, 2.8f,
       {{{802}, 0.35f, 7.7f}, {{837}, 0.20f, 7.7f}, {{806}, 0.15f, 7.7f}, {{833}, 0.10f, 7.7f},
        {{409, 403}, 0.10f, 7.7f}, {{316, 693}, 0.10f, 7.7f}},
       0.10f, 0.05f, false, true},
      {3, "R3.DAT",
       "REFERENCE R3    R3          2020      20       2       1      14\n"
       "   0  60   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
       "   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n",
       40, 600, 117.8f, 2.5f, 10, 1.2f, {{{110}, 1.0f, 6.0f}}, 0, 0, false, false},
      {4, "R4.DAT",
       "REFERENCE R4    R4          2020      40      12       0      57\n"
       "  80  80  80  80  80  80  75  75  75  85  85  95  80  70  80  80\n"
       "  80  80  85  80  80  80  80  80  80  80  80  80  85  85  80\n",
       120, 240, 125, 2, 20, 3.5f,
       {{{621}, 0.45f, 10}, {{833}, 0.12f, 10}, {{802}, 0.08f, 9}, {{316}, 0.15f, 6},
        {{762}, 0.04f, 9}, {{318}, 0.03f, 6}, {{651}, 0.03f, 9}, {{409}, 0.05f, 9},
        {{693}, 0.05f, 6}},
       0.10f, 0, true, true},
      {5, "R5.DAT",
       "REFERENCE R5    R5          2020      15      20       0      60\n"
       "  65  65  65  65  65  65  65  65  65  65  65  65  65  65  65  65\n"
       "  65  65  65  65  65  65  65  65  65  65  65  65  65  65  65\n",
       120, 1200, 80.2f, 1, 7, 1.2f,
       {{{802}, 0.30f, 3.3f}, {{837}, 0.20f, 3.3f}, {{806}, 0.15f, 3.3f}, {{833}, 0.10f, 3.3f},
        {{409, 403}, 0.08f, 3.3f}, {{316}, 0.10f, 3.3f}, {{693}, 0.07f, 3.3f}},
       0.125f, 0, false, true},
  };
  return d;
}

const Description& DescriptionOf(int number) {
  for (const Description& d : Descriptions())
    if (d.number == number) return d;
  std::cerr << "no reference stand R" << number << "\n";
  std::exit(2);
}

std::string Draw(const Description& d, unsigned seed, bool crowns, const SpeciesTable& sp) {
  std::mt19937 gen(1000u * static_cast<unsigned>(d.number) + seed);
  const int n = d.records;
  // Species by record: counts in proportion to the shares (largest
  // remainders), in drawn order.
  std::vector<int> kind;
  std::vector<float> rest;
  for (std::size_t k = 0; k < d.kinds.size(); ++k) {
    const float want = d.kinds[k].share * n;
    for (int i = 0; i < static_cast<int>(want); ++i) kind.push_back(static_cast<int>(k));
    rest.push_back(want - std::floor(want));
  }
  while (static_cast<int>(kind.size()) < n) {
    const auto k = std::max_element(rest.begin(), rest.end()) - rest.begin();
    kind.push_back(static_cast<int>(k));
    rest[k] = -1;
  }
  std::shuffle(kind.begin(), kind.end(), gen);
  std::vector<float> dbh(n);
  for (int i = 0; i < n; ++i) {
    std::normal_distribution<float> curve(d.kinds[kind[i]].mean, d.sd);
    float x;
    do x = curve(gen);
    while (x < d.dmin || x > d.dmax);
    dbh[i] = x;
  }
  if (d.spans) {
    dbh[0] = d.dmin;
    dbh[1] = d.dmax;
  }
  // Stretch about the smallest DBH to the basal area of the description;
  // the two end records stay where they are.
  const float each = d.tpa / n;
  auto stretched = [&](int i, float k) {
    const float y = d.spans && i < 2 ? dbh[i] : std::min(d.dmax, d.dmin + k * (dbh[i] - d.dmin));
    return std::round(10 * y) / 10;
  };
  auto basal = [&](float k) {
    float s = 0;
    for (int i = 0; i < n; ++i) s += kBAFactor * stretched(i, k) * stretched(i, k) * each;
    return s;
  };
  float lo = 0.2f, hi = 5;
  for (int it = 0; it < 60; ++it) {
    const float mid = 0.5f * (lo + hi);
    (basal(mid) < d.ba ? lo : hi) = mid;
  }
  for (int i = 0; i < n; ++i) dbh[i] = stretched(i, lo);
  // Tree classes: exact record counts of 30 and 40, drawn.
  std::vector<int> cls(n, 20);
  const int n30 = static_cast<int>(std::lround(d.class30 * n)),
            n40 = static_cast<int>(std::lround(d.class40 * n));
  for (int i = 0; i < n30 + n40; ++i) cls[i] = i < n30 ? 30 : 40;
  std::shuffle(cls.begin(), cls.end(), gen);
  std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return dbh[a] < dbh[b]; });
  // The header's last field is the number of records.
  std::string text = d.header;
  text.replace(56, 8, I(n, 8));
  int seq = 0;
  for (int i : order) {
    const Kind& k = d.kinds[kind[i]];
    std::uniform_int_distribution<std::size_t> pick(0, k.keld.size() - 1);
    const int keld = k.keld[pick(gen)];
    float cr = 0;
    if (d.crowns && crowns) {
      cr = std::clamp(2.0f + 3.0f * (dbh[i] - 2.0f) / 14.0f, 2.0f, 5.0f) + jitter(gen);
      cr = std::round(10 * std::clamp(cr, 2.0f, 5.0f)) / 10;
    }
    ++seq;
    text += I(seq, 4) + I(GroupOfKeld(sp, keld), 4) + I(keld, 4) + F(dbh[i], 6, 1) + F(cr, 6, 1) + F(each, 8, 1) +
            I(1, 4) + I(cls[i], 4) + "\n";
  }
  return text;
}

// Thinning from below to a residual basal area by the management menu's own
// Thin action, answered as a user would.
void ThinBelowTo(Bench& bench, Program& p, float ba) {
  // Action B, from below, no reserved or favored species, the residual basal
  // area, no trees/acre target, no diameter limits. The statistics page
  // then sets the stand's totals as the management frame does.
  bench.Type("B\nB\n\n\n" + std::to_string(ba) + "\n\n\n\n");
  ManagementMenu(p);
  bench.Type("\n");  // the statistics page waits for ENTER
  StandStatistics(p);
}

// Thinning from below to the B-line (100 % of it) by the same action: the
// residual basal area that leaves the stand on the line, found by halving.
template <typename Read>
std::unique_ptr<Program> ThinToBLine(Bench& bench, Read read) {
  float lo = 0, hi = read()->st.BATOT;
  for (int k = 0; k < 30; ++k) {
    const float mid = 0.5f * (lo + hi);
    auto p = read();
    ThinBelowTo(bench, *p, mid);
    (Stocking(kOakB, Sum(p->trees)) < 100.0f ? lo : hi) = mid;
  }
  auto p = read();
  ThinBelowTo(bench, *p, hi);
  return p;
}

// Mean yearly diameter growth over the first cycle of the dominant
// component: the largest `tpa` trees per acre at its start, by DBH (the last
// record in part), weighted by their trees at the end of it.
float DominantGrowth(const Course& c, float tpa, bool shareOfStand = false) {
  std::vector<int> order;
  for (int i = 0; i < c.numtrs; ++i)
    if (Standing(c.at[0].rec[i])) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return c.at[0].rec[a].DBH > c.at[0].rec[b].DBH; });
  float left = shareOfStand ? tpa * c.at[0].total.tpa : tpa, w = 0, sum = 0;
  for (int i : order) {
    if (left <= 0) break;
    const TreeRecord &a = c.at[0].rec[i], &b = c.at[1].rec[i];
    const float share = std::min(1.0f, left / a.TPA);
    left -= a.TPA;
    if (!Standing(b)) continue;
    sum += share * b.TPA * (b.DBH - a.DBH) / 10.0f;
    w += share * b.TPA;
  }
  return w > 0 ? sum / w : 0;
}

// Mean yearly mortality, percent of the trees, over the first cycle.
float FirstCycleStandMortality(const Course& c) {
  const float n0 = c.at[0].total.tpa, n1 = c.at[1].total.tpa;
  return n0 > 0 ? 100.0f * (1.0f - std::pow(n1 / n0, 0.1f)) : 0;
}

// A one-cycle course of a stand (the thinned R3 runs); later cycles stay empty.
Course ProjectOneCycle(Program& p) {
  Course c;
  c.numtrs = p.trees.NUMTRS;
  Bench::Take(p, c.at[0]);
  p.st.cycle = 1;
  p.st.mortTPA = {};
  p.st.mortBA = {};
  GrowCycle(p);
  Bench::Take(p, c.at[1]);
  return c;
}

// The make-up of a build as read, beside its description.
void PrintBuild(const std::string& name, const Program& p) {
  const Totals s = Sum(p.trees);
  float dmin = 1e9f, dmax = 0, c30 = 0, crowns = 0;
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    const TreeRecord& r = p.trees.at(i);
    if (!Standing(r)) continue;
    dmin = std::min(dmin, r.DBH);
    dmax = std::max(dmax, r.DBH);
    if (r.CLAS != 20) c30 += r.TPA;
    crowns += r.CR * r.TPA;
  }
  std::cout << "  " << A(name, 12) << I(p.trees.NUMTRS, 4) << " records" << F(s.tpa, 8, 1) << " trees"
            << F(s.ba, 7, 1) << " sq ft  Dq" << F(s.dq, 5, 2) << "  Dbar" << F(s.dbar, 5, 2) << "  DBH"
            << F(dmin, 5, 1) << " -" << F(dmax, 5, 1) << "  class 30/40" << F(100 * c30 / s.tpa, 5, 1)
            << " %  crown" << F(crowns / s.tpa, 5, 2) << "\n";
}

struct Build {
  std::unique_ptr<Program> r1, r2, r3, r3at55, r3at33, r4, r5, probe;
};

// The figures of one build, in the same order for every build.
std::vector<Check> Evaluate(Bench& bench, Build& b, bool print) {
  std::vector<Check> checks;
  const Course c1 = Bench::Project(*b.r1);
  const Course c2 = Bench::Project(*b.r2);
  const Course c3 = Bench::Project(*b.r3);
  const Course c4 = Bench::Project(*b.r4);
  const Course c5 = Bench::Project(*b.r5);
  const Course c55 = ProjectOneCycle(*b.r3at55);
  const Course c33 = ProjectOneCycle(*b.r3at33);
  const std::array<float, kGroups> cai = ProbeGrowth(*b.probe);

  auto oak = [](const Snapshot& s) {
    return F(Stocking(kOakA, s.total), 10, 1) + F(Stocking(kOakB, s.total), 10, 1);
  };
  auto pine = [](const Snapshot& s) {
    return F(PineGuide(s.total.dq, 2), 7, 1) + ".." + F(1.25f * PineGuide(s.total.dq, 1), 5, 1);
  };
  auto cove = [&](const Snapshot& s) { return F(MerchVolume(*b.r4, s, c4.numtrs), 8, 0); };
  if (print) {
    PrintCourse("R1 unmanaged upland oak", c1, "A-line %  B-line %", oak);
    PrintCourse("R2 R1 thinned from below to the B-line", c2, "A-line %  B-line %", oak);
    PrintCourse("R3 shortleaf pine plantation", c3, "guide B..1.25A", pine);
    PrintCourse("R4 cove hardwoods", c4, "merch cu ft", cove);
    PrintCourse("R5 dense young upland oak", c5, "A-line %  B-line %", oak);
    const auto none = [](const Snapshot&) { return std::string(); };
    PrintCourse("R3 thinned from below to 55 sq ft", c55, "", none, 1);
    PrintCourse("R3 thinned from below to 33 sq ft", c33, "", none, 1);
  }

  // Every build, drawn or kept, must be what its description says.
  const struct {
    const char* name;
    const Totals& t;
    float tpa, baLo, baHi, dqLo, dqHi;
  } built[] = {{"R1", c1.at[0].total, 300, 107, 113, 8.0f, 8.4f},
               {"R3", c3.at[0].total, 600, 110, 125, 5.7f, 6.3f},
               {"R4", c4.at[0].total, 240, 121, 129, 9.6f, 10.0f},
               {"R5", c5.at[0].total, 1200, 78, 82, 3.4f, 3.6f}};
  for (const auto& b : built) {
    const std::string n = b.name;
    checks.push_back({"build", n + " trees/acre as read", 0.98f * b.tpa, 1.02f * b.tpa, b.t.tpa});
    checks.push_back({"build", n + " basal area as read", b.baLo, b.baHi, b.t.ba});
    checks.push_back({"build", n + " quadratic mean DBH as read", b.dqLo, b.dqHi, b.t.dq});
  }

  float lowStock = 1e9f, highStock = -1e9f;
  for (const Snapshot& s : c1.at) {
    lowStock = std::min(lowStock, Stocking(kOakA, s.total));
    highStock = std::max(highStock, Stocking(kOakA, s.total));
  }
  checks.push_back({"T1", "R1 lowest A-line stocking, %", 85, 120, lowStock});
  checks.push_back({"T1", "R1 highest A-line stocking, %", 85, 120, highStock});
  const Totals end1 = c1.at[kCycles].total;
  checks.push_back({"T2", "R1 trees/acre after 30 years", 150, 240, end1.tpa});
  checks.push_back({"T3", "R1 basal area after 30 years", 110, 140, end1.ba});
  checks.push_back({"T4", "R1 mortality over 30 years, % per year", 0.7f, 2.5f, AnnualMortality(c1)});
  const float small = FirstCycleMortality(c1, 0, 5), large = FirstCycleMortality(c1, 12.0001f, 1e9f);
  if (print)
    std::cout << "\nR1 first-cycle mortality, % per year: under 5 in " << F(small, 5, 2) << ", over 12 in "
              << F(large, 5, 2) << "\n";
  checks.push_back({"T5", "R1 mortality under 5 in / over 12 in", 2, 1e9f,
                    large > 0 ? small / large : 1e9f});
  checks.push_back({"T6", "R1 oaks 12-16 in, in/yr, cycle 1", 0.15f, 0.35f,
                    FirstCycleGrowth(c1, [](const TreeRecord& r) {
                      return IsOak(r.GRP) && r.DBH >= 12 && r.DBH <= 16;
                    })});
  checks.push_back({"T7", "R1 trees under 5 in, in/yr, cycle 1", 0.02f, 0.12f,
                    FirstCycleGrowth(c1, [](const TreeRecord& r) { return r.DBH < 5; })});

  if (print) {
    std::cout << "\nOne-year growth of a 12 in probe, crown 4.0, in R1 (in/yr):\n";
    for (int g : {23, 22, 21, 20, 24, 25, 7, 8, 14})
      std::cout << "  " << A(b.probe->sp.groupName[g - 1], 12) << F(cai[g - 1], 7, 3) << "\n";
  }
  const float orderGap = std::min({cai[22] - cai[20], cai[21] - cai[20], cai[20] - cai[19],
                                   cai[19] - cai[23], cai[19] - cai[24]});
  checks.push_back({"T8", "oak order NRO,SO>BO>WO>CO,PO: least gap, in/yr", 0.0001f, 1e9f, orderGap});

  auto release = [](const TreeRecord& r) { return r.DBH >= 10 && r.DBH <= 14; };
  float g1 = 0, g2 = 0, w = 0, cr1 = 0, cr2 = 0;
  for (int i = 0; i < c2.numtrs; ++i) {
    const TreeRecord &a = c2.at[0].rec[i], &b2 = c2.at[1].rec[i], &b1 = c1.at[1].rec[i];
    if (!Standing(a) || !release(a) || !Standing(b2) || !Standing(b1)) continue;
    g2 += a.TPA * (b2.DBH - a.DBH);
    g1 += a.TPA * (b1.DBH - a.DBH);
    cr2 += a.TPA * b2.CR;
    cr1 += a.TPA * b1.CR;
    w += a.TPA;
  }
  if (print && w > 0)
    std::cout << "\nResidual 10-14 in trees after the first cycle: growth R1 " << F(g1 / w / 10, 6, 3)
              << ", R2 " << F(g2 / w / 10, 6, 3) << " in/yr; crown R1 " << F(cr1 / w, 4, 1) << ", R2 "
              << F(cr2 / w, 4, 1) << "\n";
  checks.push_back({"T9", "R2/R1 growth of residual 10-14 in trees", 1.3f, 1.8f, g1 > 0 ? g2 / g1 : 0});
  checks.push_back({"T10", "R2 basal area after 20 years", 85, 110, c2.at[2].total.ba});
  checks.push_back({"T10", "R2 basal area after 30 years", 85, 110, c2.at[3].total.ba});

  float lowPine = 1e9f, highPine = -1e9f;
  for (const Snapshot& s : c3.at) {
    lowPine = std::min(lowPine, s.total.ba / PineGuide(s.total.dq, 2));
    highPine = std::max(highPine, s.total.ba / PineGuide(s.total.dq, 1));
  }
  checks.push_back({"T11", "R3 lowest BA / guide B-line", 1.0f, 1e9f, lowPine});
  checks.push_back({"T11", "R3 highest BA / guide A-line", 0, 1.25f, highPine});
  checks.push_back({"T12", "R3 diameter growth, in/yr, cycle 1", 0.15f, 0.40f,
                    FirstCycleGrowth(c3, [](const TreeRecord&) { return true; })});
  float crownLow = 1e9f;
  for (const Snapshot& s : c1.at) crownLow = std::min(crownLow, CrownShare(s, c1.numtrs));
  checks.push_back({"T13", "R1 >10 in with crown 3.0-5.5, least % of trees", 75, 100, crownLow});

  checks.push_back({"T14", "R3 trees/acre at age 50", 280, 400, c3.at[3].total.tpa});
  checks.push_back({"T15", "R3 mortality, ages 20-50, % per year", 1.0f, 3.0f, AnnualMortality(c3)});
  checks.push_back({"T16", "R3 basal area at age 40", 125, 155, c3.at[2].total.ba});
  checks.push_back({"T16", "R3 basal area at age 50", 125, 155, c3.at[3].total.ba});

  auto poplar = [](float from, float below) {
    return [=](const TreeRecord& r) { return r.GRP == 12 && r.DBH >= from && r.DBH < below; };
  };
  if (print)
    std::cout << "\nR4 yellow-poplar, first cycle, in/yr: 6-12 in " << F(FirstCycleGrowth(c4, poplar(6, 12)), 6, 3)
              << ", 12 in and over " << F(FirstCycleGrowth(c4, poplar(12, 1e9f)), 6, 3) << "\n";
  checks.push_back({"T17", "R4 largest fifth of the trees, in/yr, cycle 1", 0.18f, 0.35f,
                    DominantGrowth(c4, 0.2f, true)});
  checks.push_back({"T18", "R4 basal area after 30 years", 120, 175, c4.at[3].total.ba});
  const float v0 = MerchVolume(*b.r4, c4.at[0], c4.numtrs), v3 = MerchVolume(*b.r4, c4.at[3], c4.numtrs);
  checks.push_back({"T19", "R4 net merchantable growth, cu ft/acre/yr", 50, 110, (v3 - v0) / 30.0f});
  checks.push_back({"T20", "R4 mortality over 30 years, % per year", 0.8f, 2.2f, AnnualMortality(c4)});

  const float dom55 = DominantGrowth(c55, 100), dom33 = DominantGrowth(c33, 100), dom = DominantGrowth(c3, 100);
  checks.push_back({"T21", "R3 thinned to 55: largest 100 trees, in/yr", 0.28f, 0.50f, dom55});
  checks.push_back({"T22", "R3 thinned to 33: largest 100 trees, in/yr", 0.32f, 0.55f, dom33});
  checks.push_back({"T22", "R3 thinned to 33 less thinned to 55, in/yr", 0.0001f, 1e9f, dom33 - dom55});
  checks.push_back({"T23", "R3 unthinned: largest 100 trees, in/yr", 0.18f, 0.32f, dom});
  const float net = (c3.at[1].total.ba - c3.at[0].total.ba) / 10.0f,
              net55 = (c55.at[1].total.ba - c55.at[0].total.ba) / 10.0f;
  if (print)
    std::cout << "\nR3 first cycle: net basal-area growth unthinned " << F(net, 5, 2) << ", thinned to 55 "
              << F(net55, 5, 2) << ", to 33 " << F((c33.at[1].total.ba - c33.at[0].total.ba) / 10.0f, 5, 2)
              << " sq ft/acre/yr; mortality " << F(FirstCycleStandMortality(c3), 5, 2) << ", "
              << F(FirstCycleStandMortality(c55), 5, 2) << ", " << F(FirstCycleStandMortality(c33), 5, 2)
              << " % per year\n";
  checks.push_back({"T24", "R3 unthinned net BA growth, sq ft/acre/yr", 2, 6, net});
  checks.push_back({"T24", "R3 thinned to 55 / unthinned net BA growth", 1.2f, 1e9f, net > 0 ? net55 / net : 0});
  const float m3 = FirstCycleStandMortality(c3);
  checks.push_back({"T25", "R3 thinned to 55 / unthinned mortality", 0, 0.5f,
                    m3 > 0 ? FirstCycleStandMortality(c55) / m3 : 1e9f});
  float low5 = 1e9f, high5 = -1e9f;
  for (const Snapshot& s : c5.at) {
    low5 = std::min(low5, Stocking(kOakA, s.total));
    high5 = std::max(high5, Stocking(kOakA, s.total));
  }
  checks.push_back({"T26", "R5 lowest A-line stocking, %", 85, 125, low5});
  checks.push_back({"T26", "R5 highest A-line stocking, %", 85, 125, high5});
  checks.push_back({"T26", "R5 mortality, first cycle, % per year", 2.5f, 8, FirstCycleStandMortality(c5)});

  // The sample stands' measured crowns stand where the crown model puts them
  // at the file's density, so measured and unmeasured neighbours grow alike.
  for (const char* name : {"OAKHICK.DAT", "MIXEDHW.DAT", "SLPINE.DAT"}) {
    auto stand = bench.Read(name, "data");
    float gap = 0;
    for (int i = 1; i <= stand->trees.NUMTRS; ++i) gap = std::max(gap, std::abs(stand->trees.at(i).CRC));
    checks.push_back({"sample", std::string(name) + " measured crown - model, codes", 0, 0.5f, gap});
  }
  return checks;
}

// A sample stand of data/ followed 60 years: its course and the fastest and
// slowest diameter growth of any standing record in each cycle, so that a
// change of the table shows what it does to the stands a user meets first.
void PrintSample(Program& p) {
  std::cout << "  " << A(p.hdr.fileName, 12) << F(Sum(p.trees).tpa, 7, 1) << F(Sum(p.trees).ba, 7, 1);
  for (int k = 1; k <= 6; ++k) {
    std::array<float, kMaxTrees> before{};
    for (int i = 1; i <= p.trees.NUMTRS; ++i) before[i - 1] = p.trees.at(i).DBH;
    p.st.cycle = k;
    p.st.mortTPA = {};
    p.st.mortBA = {};
    GrowCycle(p);
    float fast = 0, slow = 1e9f;
    for (int i = 1; i <= p.trees.NUMTRS; ++i) {
      if (!Standing(p.trees.at(i))) continue;
      const float g = (p.trees.at(i).DBH - before[i - 1]) / 10.0f;
      fast = std::max(fast, g);
      slow = std::min(slow, g);
    }
    if (k == 1 || k == 6)
      std::cout << "  |" << F(Sum(p.trees).tpa, 7, 1) << F(Sum(p.trees).ba, 7, 1) << F(slow, 7, 3) << F(fast, 6, 3);
  }
  std::cout << "\n";
}

// Distance of a figure inside its range from the nearer end (below 0 when out).
float Margin(const Check& c) {
  return c.hi >= 1e8f ? c.got - c.lo : std::min(c.got - c.lo, c.hi - c.got);
}

Build MakeBuild(Bench& bench, const BuildKind& kind) {
  auto read = [&](int number) {
    const Description& d = DescriptionOf(number);
    return kind.drawn ? bench.ReadText(d.file, Draw(d, kind.seed, kind.crowns, bench.species())) : bench.Read(d.file);
  };
  Build b;
  b.r1 = read(1);
  b.r2 = ThinToBLine(bench, [&] { return read(1); });
  b.r3 = read(3);
  b.r3at55 = read(3);
  ThinBelowTo(bench, *b.r3at55, 55);
  b.r3at33 = read(3);
  ThinBelowTo(bench, *b.r3at33, 33);
  b.r4 = read(4);
  b.r5 = read(5);
  b.probe = read(1);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool build = argc >= 4 && (mode == "--build" || mode == "--build-unmeasured");
  const fs::path source = build ? (argc > 4 ? argv[4] : ".") : argc > 1 ? argv[1] : ".";
  const fs::path species = !build && argc > 2 ? fs::path(argv[2]) : source / "data" / "ROVOZED.DAT";
  if (!fs::exists(species)) {
    std::cerr << "cannot find " << species << "\n";
    return 2;
  }
  Bench bench(source, species);
  if (build) {
    const std::string stand = argv[2];
    if (stand.size() != 2 || stand[0] != 'R') return 2;
    std::cout << Draw(DescriptionOf(stand[1] - '0'), static_cast<unsigned>(std::stoul(argv[3])), mode == "--build",
                      bench.species());
    return 0;
  }
  std::vector<std::vector<Check>> all;
  std::cout << "Builds as read (b3: every crown ratio unmeasured):\n";
  for (std::size_t n = 0; n < kBuilds.size(); ++n) {
    Build b;
    try {
      b = MakeBuild(bench, kBuilds[n]);
    } catch (const ProgramExit&) {
      std::cerr << "build " << n << " stopped the program:\n" << bench.Screen() << "\n";
      return 2;
    }
    for (auto* p : {b.r1.get(), b.r3.get(), b.r3at55.get(), b.r3at33.get(), b.r4.get(), b.r5.get()})
      PrintBuild((p == b.r3at55.get() ? "R3 to 55" : p == b.r3at33.get() ? "R3 to 33" : p->hdr.fileName.substr(0, 2)) +
                     " b" + std::to_string(n),
                 *p);
    if (n == 0) std::cout << "\nCourse of the repository's builds:\n";
    all.push_back(Evaluate(bench, b, n == 0));
  }

  std::cout << "\nSample stands of data/: trees, basal area at the start | after 10 years: trees,\n"
               "basal area, slowest and fastest growth of a record in the cycle, in/yr | the same after 60\n";
  for (const char* name : {"OAKHICK.DAT", "MIXEDHW.DAT", "SLPINE.DAT"}) PrintSample(*bench.Read(name, "data"));

  std::cout << "\ntarget  figure" << X(47) << "range" << X(16) << "build 0  build 1  build 2  build 3  worst   margin\n";
  int bad = 0;
  for (std::size_t k = 0; k < all[0].size(); ++k) {
    const Check& c = all[0][k];
    std::size_t worstBuild = 0;
    for (std::size_t n = 1; n < all.size(); ++n)
      if (Margin(all[n][k]) < Margin(all[worstBuild][k])) worstBuild = n;
    const float worst = Margin(all[worstBuild][k]);
    const std::string range = c.hi >= 1e8f ? "at least " + Num(c.lo) : Num(c.lo) + " .. " + Num(c.hi);
    std::cout << A(c.id, 8) << A(c.figure, 52) << A(range, 19);
    for (const auto& build : all) std::cout << F(build[k].got, 9, 3);
    std::cout << "     b" << worstBuild << F(worst, 9, 3) << (worst >= 0 ? "" : "   OUT OF RANGE") << "\n";
    bad += worst >= 0 ? 0 : 1;
  }
  std::cout << (bad == 0 ? "\nall figures within their ranges on every build\n"
                         : "\n" + std::to_string(bad) + " figure(s) out of range on some build\n");
  return bad == 0 ? 0 : 1;
}
