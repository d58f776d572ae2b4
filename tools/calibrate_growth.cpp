// Projects the reference stands of the growth calibration with the default
// species table and prints their course beside the target ranges. Exits 1
// when a figure leaves its range, 2 when the inputs cannot be read.
//
//   calibrate_growth [SOURCE_DIR [SPECIES_FILE]]
//
// SOURCE_DIR holds data/ROVOZED.DAT, the sample stands of data/ and
// tests/fixtures/calib/R1.DAT, R3.DAT, R4.DAT;
// SPECIES_FILE replaces data/ROVOZED.DAT (for trying coefficients).
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "growth/growth.h"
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
    auto p = std::make_unique<Program>(con_);
    p->sp = base_->sp;
    p->opt = base_->opt;
    p->opt.A = 5;
    p->opt.B = 10;
    p->opt.F = 0;
    p->opt.G = 0;
    p->hdr.fileName = name;
    std::ifstream in(source_ / folder / name);
    if (!in) {
      std::cerr << "cannot open " << (folder / name).string() << "\n";
      std::exit(2);
    }
    ReadTreeListStream(*p, in, false);
    return p;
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
  fs::path source_, scratch_;
  std::istringstream keys_;
  std::ostringstream sink_;
  std::ofstream printer_;
  Console con_;
  std::unique_ptr<Program> base_;
};

// Thinning from below: the smallest standing trees go first, the last record
// in part, until the residual stand stands on the B-line (100 % of it).
void ThinToBLine(Program& p) {
  TreeList& t = p.trees;
  std::vector<int> order;
  for (int i = 1; i <= t.NUMTRS; ++i)
    if (Standing(t.at(i))) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return t.at(a).DBH < t.at(b).DBH; });
  for (int i : order) {
    TreeRecord& r = t.at(i);
    const float full = r.TPA;
    r.TPA = 0;
    r.BA = 0;
    if (Stocking(kOakB, Sum(t)) >= 100.0f) {
      r.STAT = kCut;
      r.TPA = full;
      r.BA = r.DBH * r.DBH * r.TPA * kBAFactor;
      continue;
    }
    float lo = 0, hi = full;  // keep this many
    for (int k = 0; k < 40; ++k) {
      r.TPA = 0.5f * (lo + hi);
      r.BA = r.DBH * r.DBH * r.TPA * kBAFactor;
      (Stocking(kOakB, Sum(t)) < 100.0f ? lo : hi) = r.TPA;
    }
    r.TPA = hi;
    r.BA = r.DBH * r.DBH * r.TPA * kBAFactor;
    break;
  }
  Totals s = Sum(t);
  p.st.BATOT = s.ba;
  p.st.totalTPA = s.tpa;
  p.st.DBAR = s.dbar;
}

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
                 const std::function<std::string(const Snapshot&)>& extra) {
  std::cout << "\n" << name << "\n";
  std::cout << "  year  age    TPA     BA    Dq  Dbar  " << heading << "\n";
  for (const Snapshot& s : c.at)
    std::cout << I(s.year, 6) << I(s.age, 5) << F(s.total.tpa, 7, 1) << F(s.total.ba, 7, 1)
              << F(s.total.dq, 6, 2) << F(s.total.dbar, 6, 2) << extra(s) << "\n";
}

// Mean yearly mortality, percent of the trees, over the whole projection.
float AnnualMortality(const Course& c) {
  const float n0 = c.at[0].total.tpa, n1 = c.at[kCycles].total.tpa;
  return n0 > 0 ? 100.0f * (1.0f - std::pow(n1 / n0, 1.0f / (10.0f * kCycles))) : 0;
}

// Mean yearly diameter growth over the first cycle of the largest fifth of
// the trees at its start (by DBH, counted in trees per acre; the record at
// the boundary in part), weighted by their trees at the end of it.
float LargestFifthGrowth(const Course& c) {
  std::vector<int> order;
  for (int i = 0; i < c.numtrs; ++i)
    if (Standing(c.at[0].rec[i])) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return c.at[0].rec[a].DBH > c.at[0].rec[b].DBH; });
  float left = 0.2f * c.at[0].total.tpa, w = 0, sum = 0;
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

}  // namespace

int main(int argc, char** argv) {
  const fs::path source = argc > 1 ? argv[1] : ".";
  const fs::path species = argc > 2 ? fs::path(argv[2]) : source / "data" / "ROVOZED.DAT";
  if (!fs::exists(species)) {
    std::cerr << "cannot find " << species << "\n";
    return 2;
  }
  Bench bench(source, species);
  std::vector<Check> checks;

  auto r1 = bench.Read("R1.DAT");
  auto r2 = bench.Read("R1.DAT");
  ThinToBLine(*r2);
  auto r3 = bench.Read("R3.DAT");
  auto r4 = bench.Read("R4.DAT");
  auto probe = bench.Read("R1.DAT");
  const Course c1 = Bench::Project(*r1);
  const Course c2 = Bench::Project(*r2);
  const Course c3 = Bench::Project(*r3);
  const Course c4 = Bench::Project(*r4);
  const std::array<float, kGroups> cai = ProbeGrowth(*probe);

  auto oak = [](const Snapshot& s) {
    return F(Stocking(kOakA, s.total), 10, 1) + F(Stocking(kOakB, s.total), 10, 1);
  };
  auto pine = [](const Snapshot& s) {
    return F(PineGuide(s.total.dq, 2), 7, 1) + ".." + F(1.25f * PineGuide(s.total.dq, 1), 5, 1);
  };
  auto cove = [&](const Snapshot& s) { return F(MerchVolume(*r4, s, c4.numtrs), 8, 0); };
  PrintCourse("R1 unmanaged upland oak", c1, "A-line %  B-line %", oak);
  PrintCourse("R2 R1 thinned from below to the B-line", c2, "A-line %  B-line %", oak);
  PrintCourse("R3 shortleaf pine plantation", c3, "guide B..1.25A", pine);
  PrintCourse("R4 cove hardwoods", c4, "merch cu ft", cove);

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
  std::cout << "\nR1 first-cycle mortality, % per year: under 5 in " << F(small, 5, 2)
            << ", over 12 in " << F(large, 5, 2) << "\n";
  checks.push_back({"T5", "R1 mortality under 5 in / over 12 in", 2, 1e9f,
                    large > 0 ? small / large : 1e9f});
  checks.push_back({"T6", "R1 oaks 12-16 in, in/yr, cycle 1", 0.15f, 0.35f,
                    FirstCycleGrowth(c1, [](const TreeRecord& r) {
                      return IsOak(r.GRP) && r.DBH >= 12 && r.DBH <= 16;
                    })});
  checks.push_back({"T7", "R1 trees under 5 in, in/yr, cycle 1", 0.02f, 0.12f,
                    FirstCycleGrowth(c1, [](const TreeRecord& r) { return r.DBH < 5; })});

  std::cout << "\nOne-year growth of a 12 in probe, crown 4.0, in R1 (in/yr):\n";
  for (int g : {23, 22, 21, 20, 24, 25, 7, 8, 14})
    std::cout << "  " << A(probe->sp.groupName[g - 1], 12) << F(cai[g - 1], 7, 3) << "\n";
  const float orderGap = std::min({cai[22] - cai[20], cai[21] - cai[20], cai[20] - cai[19],
                                   cai[19] - cai[23], cai[19] - cai[24]});
  checks.push_back({"T8", "oak order NRO,SO>BO>WO>CO,PO: least gap, in/yr", 0.0001f, 1e9f,
                    orderGap});

  auto release = [](const TreeRecord& r) { return r.DBH >= 10 && r.DBH <= 14; };
  float g1 = 0, g2 = 0, w = 0;
  for (int i = 0; i < c2.numtrs; ++i) {
    const TreeRecord &a = c2.at[0].rec[i], &b2 = c2.at[1].rec[i], &b1 = c1.at[1].rec[i];
    if (!Standing(a) || !release(a) || !Standing(b2) || !Standing(b1)) continue;
    g2 += a.TPA * (b2.DBH - a.DBH);
    g1 += a.TPA * (b1.DBH - a.DBH);
    w += a.TPA;
  }
  float cr1 = 0, cr2 = 0;
  for (int i = 0; i < c2.numtrs; ++i) {
    const TreeRecord &a = c2.at[0].rec[i], &b2 = c2.at[1].rec[i], &b1 = c1.at[1].rec[i];
    if (!Standing(a) || !release(a) || !Standing(b2) || !Standing(b1)) continue;
    cr2 += a.TPA * b2.CR;
    cr1 += a.TPA * b1.CR;
  }
  if (w > 0)
    std::cout << "\nResidual 10-14 in trees after the first cycle: growth R1 " << F(g1 / w / 10, 6, 3)
              << ", R2 " << F(g2 / w / 10, 6, 3) << " in/yr; crown R1 " << F(cr1 / w, 4, 1)
              << ", R2 " << F(cr2 / w, 4, 1) << "\n";
  checks.push_back({"T9", "R2/R1 growth of residual 10-14 in trees", 1.3f, 1.8f,
                    g1 > 0 ? g2 / g1 : 0});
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
  std::cout << "\nR4 yellow-poplar, first cycle, in/yr: 6-12 in " << F(FirstCycleGrowth(c4, poplar(6, 12)), 6, 3)
            << ", 12 in and over " << F(FirstCycleGrowth(c4, poplar(12, 1e9f)), 6, 3) << "\n";
  checks.push_back({"T17", "R4 largest fifth of the trees, in/yr, cycle 1", 0.18f, 0.35f,
                    LargestFifthGrowth(c4)});
  checks.push_back({"T18", "R4 basal area after 30 years", 120, 175, c4.at[3].total.ba});
  const float v0 = MerchVolume(*r4, c4.at[0], c4.numtrs), v3 = MerchVolume(*r4, c4.at[3], c4.numtrs);
  checks.push_back({"T19", "R4 net merchantable growth, cu ft/acre/yr", 50, 110, (v3 - v0) / 30.0f});
  checks.push_back({"T20", "R4 mortality over 30 years, % per year", 0.8f, 2.2f, AnnualMortality(c4)});

  // The sample stands' measured crowns stand where the crown model puts them
  // at the file's density, so measured and unmeasured neighbours grow alike.
  for (const char* name : {"OAKHICK.DAT", "MIXEDHW.DAT", "SLPINE.DAT"}) {
    auto stand = bench.Read(name, "data");
    float gap = 0;
    for (int i = 1; i <= stand->trees.NUMTRS; ++i) gap = std::max(gap, std::abs(stand->trees.at(i).CRC));
    checks.push_back({"sample", std::string(name) + " measured crown - model, codes", 0, 0.5f, gap});
  }

  std::cout << "\ntarget  figure" << X(47) << "range" << X(12) << "ours\n";
  int bad = 0;
  for (const Check& c : checks) {
    std::string range = c.hi >= 1e8f ? "at least " + Num(c.lo) : Num(c.lo) + " .. " + Num(c.hi);
    std::cout << A(c.id, 8) << A(c.figure, 52) << A(range, 17) << F(c.got, 9, 3)
              << (c.ok() ? "" : "   OUT OF RANGE") << "\n";
    bad += c.ok() ? 0 : 1;
  }
  std::cout << (bad == 0 ? "\nall figures within their ranges\n"
                         : "\n" + std::to_string(bad) + " figure(s) out of range\n");
  return bad == 0 ? 0 : 1;
}
