// One stand report of a full 200-record list: five diameter classes,
// second-rule volumes, written to the screen and the printer.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "reports/reports.h"

namespace {

using namespace vando;

// A small species table of its own: 31 groups, curved volume coefficients.
void BenchSpecies(Program& p) {
  SpeciesTable& sp = p.sp;
  sp.volLabel = "DOYLE   ";
  for (int g = 1; g <= kGroups; ++g) {
    sp.groupName[g - 1] = "GROUP " + std::to_string(g);
    sp.SAWDBH[g - 1] = g <= 6 ? 9 : 11;
    sp.PULPDBH[g - 1] = 5;
    p.st.SITE[g - 1] = 65;
    // Groups count from 1 and take four neighbouring cells each in the flat arrays: group 3 starts
    // at 8.
    const int b = (g - 1) * 4;
    const float coef[4][4] = {{3.0f, 0.6f, 0.004f, 2.1f},
                              {2.0f, 0.6f, 0.005f, 2.0f},
                              {20.0f, 0.7f, 0.0015f, 2.3f},
                              {2.5f, 0.6f, 0.002f, 2.2f}};
    for (int k = 0; k < 4; ++k) {
      sp.CFMA[b + k] = coef[0][k];
      sp.CFMU[b + k] = coef[1][k];
      sp.BFSAW[b + k] = coef[2][k];
      sp.CFSAW[b + k] = coef[3][k];
    }
    const float wt[4] = {0.0009f, 2.7f, 0.0009f, 2.2f};
    // WTCOEF has two blocks of 4 * kGroups values; both get the same numbers here.
    for (int k = 0; k < 4; ++k) sp.WTCOEF[b + k] = sp.WTCOEF[4 * kGroups + b + k] = wt[k];
    sp.WDENS[g - 1] = 60;
  }
  // Rises from 0.40 to 0.64 over 13 entries, then repeats them for the other 13.
  for (int i = 0; i < 26; ++i) sp.BFRATIO[i] = 0.4f + 0.02f * (i % 13);
}

// 200 records over 12 groups, 1 to 30 inches, every class and status.
void BenchStand(Program& p) {
  // Status repeats every 8 records and class every 4, so they meet in fixed pairs: status 6 comes
  // with class 20, 2 with 30 and 3 with 40.
  const int status[] = {1, 1, 1, 1, 1, 6, 2, 3};
  const int klass[] = {20, 20, 30, 40};
  for (int i = 0; i < kMaxTrees; ++i) {
    TreeRecord& r = p.trees.row[i];
    r.SEQ = i + 1;
    // Gives the odd groups 1 to 23, since % and * bind from left to right: i = 5 gives 35 % 12 =
    // 11, then 1 + 22 = 23.
    r.GRP = 1 + (i * 7) % 12 * 2;
    r.KELD = r.GRP <= 6 ? 110 : 802;
    // 37 and 290 share no factor, so no diameter repeats within the list; i = 8 gives 296 % 290 =
    // 6, or 1.6 inches.
    r.DBH = 1.0f + static_cast<float>((i * 37) % 290) / 10.0f;
    r.TPA = 1.0f + static_cast<float>(i % 9);
    r.BA = r.DBH * r.DBH * r.TPA * kBAFactor;
    r.STAT = status[i % 8];
    r.CLAS = klass[i % 4];
    r.YRCUT = r.STAT == kCut ? 2000 : 0;
    r.CAI = 0.1f;
  }
  p.trees.NUMTRS = kMaxTrees;
  p.hdr.stand = "BENCH";
  p.hdr.year = 1990;
  p.hdr.siteGroup = 20;
  p.st.year = 2000;
  p.st.age = 50;
  p.st.cycle = 1;
  p.st.NCLASS = 5;
  p.st.classLimit = {3, 5, 11, 17, kOpenClass};
  p.opt.H = 2;
  p.opt.G = 1;
}

void BM_StandReport200(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Keys, streams and stand are made anew for each report, untimed: reading uses up the keys,
    // and the output strings would go on growing.
    std::istringstream keys(std::string(64, '\n'));
    std::ostringstream screen, printer;
    Console con(keys, screen, false);
    con.AttachPrinter(&printer);
    Program p(con);
    BenchSpecies(p);
    BenchStand(p);
    state.ResumeTiming();
    StandReport(p, "AFTER PROJECTION CYCLE   ");
    benchmark::DoNotOptimize(p.tally.MAI);
  }
}
BENCHMARK(BM_StandReport200)->Unit(benchmark::kMicrosecond);

}  // namespace
