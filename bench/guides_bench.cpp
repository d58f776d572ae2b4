// One oak stocking guide with 20 history points: drawn into the in-memory
// screen, and written as its PNG picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "guides/guides.h"
#include "guides/picture.h"

namespace {

using namespace vando;

// Twenty points wandering across the chart, two per cycle as with cuts.
StandHistory TwentyPoints() {
  StandHistory h;
  for (int i = 0; i < 20; ++i) h.Append(i / 2, 40.0f + 4.5f * i, 1400.0f - 60.0f * i);
  return h;
}

void BM_DrawStockingGuide(benchmark::State& state) {
  auto screen = std::make_unique<Screen>();
  const StandHistory h = TwentyPoints();
  for (auto _ : state) {
    DrawStockingGuide(*screen, Guide(1), h);
    SetScreen(*screen, kTextScreen, 1, 80, 0);  // the next drawing starts from a clear screen
    benchmark::DoNotOptimize(screen->pixel.data());
  }
}
BENCHMARK(BM_DrawStockingGuide)->Unit(benchmark::kMicrosecond);

void BM_WriteGuidePng(benchmark::State& state) {
  auto screen = std::make_unique<Screen>();
  DrawStockingGuide(*screen, Guide(1), TwentyPoints());
  std::FILE* file = std::tmpfile();
  if (!file) {
    state.SkipWithError("no temporary file");
    return;
  }
  for (auto _ : state) {
    std::rewind(file);
    if (!WritePng(*screen, file)) state.SkipWithError("PNG not written");
  }
  state.counters["bytes"] = static_cast<double>(std::ftell(file));
  std::fclose(file);
}
BENCHMARK(BM_WriteGuidePng)->Unit(benchmark::kMicrosecond);

}  // namespace
