// Cost of one growth cycle (200 records, A = 5, B = 10) per tree-interval,
// beside the cost of the exp, pow and sqrt calls one tree-interval makes:
// 4 exp (modifier, two bounded ones in the mortality rate, crown model),
// 3 pow (potential, mortality size term, rate over the interval) and 2 sqrt
// (CAI, new diameter); the modifier's stand term is one sqrt per interval.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>

#include "growth/growth.h"

namespace vando {
namespace {

constexpr int kIntervals = 2;  // B / A
constexpr int kCalls = kMaxTrees * kIntervals;

// A mixed stand of 200 records on round coefficients of the shipped shapes.
struct Stand {
  std::istringstream keys;
  std::ostream nowhere{nullptr};
  Console con{keys, nowhere, false};
  Program p{con};
  TreeList start;
  StandState startState;

  Stand() {
    p.opt.A = 5;
    p.opt.B = 10;
    for (int g = 1; g <= kGroups; ++g) {
      const float k = 1.0f + 0.01f * static_cast<float>(g);
      const float crown[] = {40.0f * k, 0.1f, 1.0f, -0.15f};
      const float potential[] = {0.065f * k, 0.35f, 0.002f, -1.088f, 0.01f, 0.25f};
      const float modifier[] = {30.0f, 0.001f, 1.0f};
      const float mortality[] = {1.2f * k, 2.306f, 0.406f, 0.0267f, 0.0052f};
      for (int i = 0; i < 4; ++i) p.sp.crown[(g - 1) * 4 + i] = crown[i];
      for (int i = 0; i < 6; ++i) p.sp.potential[(g - 1) * 6 + i] = potential[i];
      for (int i = 0; i < 3; ++i) p.sp.modifier[(g - 1) * 3 + i] = modifier[i];
      for (int i = 0; i < 5; ++i) p.sp.mortality[(g - 1) * 5 + i] = mortality[i];
    }
    p.st.SITE.fill(65.0f);
    for (int i = 1; i <= kMaxTrees; ++i) {
      TreeRecord& r = p.trees.at(i);
      r.SEQ = i;
      r.GRP = 1 + (i * 7) % kGroups;
      r.STAT = kLive;
      r.DBH = 2.0f + 0.09f * static_cast<float>((i * 37) % kMaxTrees);
      r.TPA = 1.5f;
      r.BA = r.DBH * r.DBH * r.TPA * kBAFactor;
      r.CR = 4.0f;
      p.st.BATOT += r.BA;
      p.st.totalTPA += r.TPA;
    }
    p.trees.NUMTRS = kMaxTrees;
    p.st.recentBA[0] = p.st.BATOT;
    start = p.trees;
    startState = p.st;
  }

  void Reset() {
    p.trees = start;
    p.st.BATOT = startState.BATOT;
    p.st.totalTPA = startState.totalTPA;
    p.st.DBAR = startState.DBAR;
    p.st.recentBA = startState.recentBA;
    p.st.year = startState.year;
    p.st.age = startState.age;
    p.st.history.count = 1;
  }
};

// Arguments of the size the model meets, one set per tree-interval.
struct MathArgs {
  std::array<float, kCalls> e, b, x, r;
  MathArgs() {
    for (int i = 0; i < kCalls; ++i) {
      const float f = static_cast<float>(i % kMaxTrees) / kMaxTrees;
      e[i] = -0.5f - 2.0f * f;   // exponents
      b[i] = 0.05f + 1.5f * f;   // bases
      x[i] = 0.35f + 0.1f * f;   // powers
      r[i] = 0.2f + 100.0f * f;  // square-root arguments
    }
  }
};

float OwnMath(const MathArgs& a) {
  float sum = 0.0f;
  for (int i = 0; i < kCalls; ++i) {
    sum += std::exp(a.e[i]) + std::exp(a.e[i] - 0.1f) + std::exp(a.e[i] - 0.2f) +
           std::exp(a.e[i] - 0.3f);
    sum += std::pow(a.b[i], a.x[i]) + std::pow(a.b[i] + 1.0f, a.x[i]) +
           std::pow(1.0f - 0.01f * a.b[i], 5.0f);
    sum += std::sqrt(a.r[i]) + std::sqrt(a.r[i] + 1.0f);
  }
  return sum;
}

void BM_GrowCycle(benchmark::State& state) {
  auto stand = std::make_unique<Stand>();
  for (auto _ : state) {
    state.PauseTiming();
    stand->Reset();
    state.ResumeTiming();
    GrowCycle(stand->p);
    benchmark::DoNotOptimize(stand->p.st.BATOT);
  }
  state.counters["tree_intervals"] = kCalls;
}
BENCHMARK(BM_GrowCycle);

void BM_OwnMathCalls(benchmark::State& state) {
  auto args = std::make_unique<MathArgs>();
  for (auto _ : state) benchmark::DoNotOptimize(OwnMath(*args));
  state.counters["tree_intervals"] = kCalls;
}
BENCHMARK(BM_OwnMathCalls);

// Both measured in turn in one run; the ratio is the cycle's cost over the
// cost of its own transcendental calls.
void BM_CycleOverMath(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto stand = std::make_unique<Stand>();
  auto args = std::make_unique<MathArgs>();
  double cycleNs = 0, mathNs = 0;
  for (auto _ : state) {
    stand->Reset();
    auto t0 = Clock::now();
    GrowCycle(stand->p);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(OwnMath(*args));
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(stand->p.st.BATOT);
    cycleNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    mathNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations()) * kCalls;
  state.counters["ns_per_tree_interval"] = cycleNs / n;
  state.counters["math_ns_per_tree_interval"] = mathNs / n;
  state.counters["ratio"] = cycleNs / mathNs;
}
BENCHMARK(BM_CycleOverMath);

}  // namespace
}  // namespace vando
