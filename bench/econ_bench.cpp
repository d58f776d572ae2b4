// One full economic evaluation (option K) of a 30-activity diary over 120
// years, with the cash flow table, written to a null sink.
#include <benchmark/benchmark.h>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "econ/econ.h"

namespace {

using namespace vando;

// Discards everything written to it.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// 12 costs and 18 revenues: annual, single and periodic, with inflation.
void BenchDiary(Program& p) {
  EconSettings& e = p.econ;
  e.baseYear = 1900;
  e.length = kYears;
  e.nominal = true;
  e.discountRate = 8;
  e.generalInflation = 3;
  e.realRate = RealRate(8, 3);
  e.cashFlowSwitch = 1;
  for (int k = 0; k < kActivities; ++k) {
    Activity& a = e.diary[InsertActivity(e, k < 12) - 1];
    a.name = "ACTIVITY " + std::to_string(k + 1);
    a.name.resize(15, ' ');
    a.addRate = static_cast<float>(k % 5) - 2;
    if (k % 3 == 0) {
      a.occurrences = 0;
      a.firstYear = 1900 + k;
      a.lastYear = 1900 + kYears - 1;
      for (int y = k; y < kYears; ++y) a.baseAmount[y] = 5.0f + k;
    } else {
      a.occurrences = k % 3 == 1 ? 1 : 6;
      for (int j = 0; j < a.occurrences; ++j) {
        const int y = (k * 7 + j * 19) % kYears;
        a.occYear[j] = 1900 + y;
        a.occIndex[j] = y + 1;
        a.baseAmount[y] = 100.0f * (k + 1);
      }
      SortOccurrences(e, a);
    }
  }
  RecomputeInflated(e);
}

void BM_EvaluationK30x120(benchmark::State& state) {
  NullBuffer null;
  std::ostream sink(&null);
  const std::string pauses(4000, '\n');
  for (auto _ : state) {
    state.PauseTiming();
    std::istringstream keys(pauses);
    Console con(keys, sink, false);
    Program p(con);
    p.hdr.stand = "BENCH";
    p.st.year = 2019;
    BenchDiary(p);
    state.ResumeTiming();
    RunAnalysis(p, false);
    benchmark::DoNotOptimize(p.invest.NPV);
  }
}
BENCHMARK(BM_EvaluationK30x120)->Unit(benchmark::kMicrosecond);

// The figures alone (cash flow, NPV, EAI, SEV, B/C, payback, IRR search),
// to tell the arithmetic from the pages.
void BM_PerformanceFigures30x120(benchmark::State& state) {
  std::istringstream keys;
  NullBuffer null;
  std::ostream sink(&null);
  Console con(keys, sink, false);
  Program p(con);
  BenchDiary(p);
  for (auto _ : state) {
    BuildCashFlow(p.econ, p.cash);
    Performance(p.econ, p.cash, p.invest);
    benchmark::DoNotOptimize(p.invest.irr);
  }
  state.counters["IRRs"] = p.invest.irrCount;
}
BENCHMARK(BM_PerformanceFigures30x120)->Unit(benchmark::kMicrosecond);

}  // namespace
