// A plan's thinning to the B-line against the same thinning to a basal
// area: the shipped oak stand, ten cycles, the thinning in cycle 5. The
// difference is the search on copies of the stand. (A full list of 200
// records cannot split a record and may miss the level by more than 0.1.)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "plan/plan.h"
#include "plan/stand_job.h"
#include "plan_stand.h"
#include "stand/test_data.h"

namespace fs = std::filesystem;
using namespace vando;

namespace {

fs::path StockingWorkdir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vando-stocking-bench-" + std::to_string(getpid()));
    CopyDataFiles(d, {"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF", "OAKHICK.DAT"});
    const std::string head = "stands = [\"OAKHICK.DAT\"]\n[options]\nC = 10\nH = 1\n"
                             "[[management]]\ncycle = 5\naction = \"thin\"\norder = \"below\"\n";
    std::ofstream(d / "to_ba.toml") << head << "basal_area = 70\n";
    std::ofstream(d / "to_bline.toml") << head << "stocking = \"B-line\"\n";
    return d;
  }();
  return dir;
}

void Stand(benchmark::State& state, const char* planFile) {
  ProjectFirstStand(state, StockingWorkdir() / planFile);
}

void BM_PlanThinToBasalArea(benchmark::State& state) { Stand(state, "to_ba.toml"); }
void BM_PlanThinToBLine(benchmark::State& state) { Stand(state, "to_bline.toml"); }
BENCHMARK(BM_PlanThinToBasalArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanThinToBLine)->Unit(benchmark::kMillisecond);

}  // namespace
