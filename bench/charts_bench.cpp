// The charts of one stand: drawing a stocking chart into a recording, and
// writing both charts (SVG and PNG) of a ten-cycle course with two cuts.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "charts/cairo_backend.h"
#include "charts/charts.h"
#include "stocking/stocking.h"  // QuadraticMeanDiameter

namespace {

using namespace vando;

// Steps the stand five years at a time from 2000 to 2050. The eleven steps and the two after-cut
// rows make 13 rows in all.
StandCourse TenCycles() {
  StandCourse s;
  s.property = "OZARK UPLANDS";
  s.stand = "BENCH";
  s.volumes = true;
  s.bdftRule = "INT. 1/4";
  float tpa = 700, ba = 70;
  for (int c = 0; c <= 10; ++c) {
    CourseRow r;
    r.year = 2000 + 5 * c;
    r.TPA = tpa;
    r.BA = ba;
    r.QMD = QuadraticMeanDiameter(tpa, ba);
    r.merchCuft = ba * 20;
    r.sawBdft = ba * 40;
    s.rows.push_back(r);
    // A cut year gets a row before and a row after the cut. At c = 4 about 523.6 trees and 106 of
    // basal area are cut to 314.2 and 74.2, and the next row starts from those: 292.2 and 83.2.
    if (c == 4 || c == 8) {
      CourseRow after = r;
      after.TPA = tpa * 0.6f;
      after.BA = ba * 0.7f;
      after.afterCut = true;
      s.cuts.push_back(r);
      s.rows.push_back(after);
      tpa = after.TPA, ba = after.BA;
    }
    tpa *= 0.93f;
    ba += 9;
  }
  return s;
}

void BM_StockingChartRecorded(benchmark::State& state) {
  const StandCourse s = TenCycles();
  for (auto _ : state) {
    // A new canvas per pass keeps recorded calls from piling up across iterations.
    RecordingCanvas c;
    DrawStockingChart(c, s);
    benchmark::DoNotOptimize(c.calls.size());
  }
}
BENCHMARK(BM_StockingChartRecorded)->Unit(benchmark::kMillisecond);

void BM_BothChartFiles(benchmark::State& state) {
  const StandCourse s = TenCycles();
  const auto dir = std::filesystem::temp_directory_path() / ("vando-bench-charts-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (auto _ : state) {
    std::string error;
    WriteChartFiles([&](Canvas& c) { DrawStockingChart(c, s); }, dir, "s", error);
    WriteChartFiles([&](Canvas& c) { DrawYieldChart(c, s); }, dir, "y", error);
    // Emptying the folder stays out of the timing, and the next pass then writes new files instead
    // of replacing old ones.
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BothChartFiles)->Unit(benchmark::kMillisecond);

}  // namespace
