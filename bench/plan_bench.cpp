// Plans: one stand of 200 records projected from a plan in the process
// (ten cycles, volumes and five classes, with and without a thinning and an
// economic evaluation), the same ten cycles as a scripted dialogue in a
// process of its own, and whole plan runs of many such stands into the
// database with 1 to 15 jobs (stands per second in the counters); the
// naming of many stands' outputs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>
#include <fstream>
#include <sstream>

#include "import/import.h"
#include "plan/plan.h"
#include "plan/plan_fields.h"
#include "plan/run.h"
#include "plan/stand_job.h"
#include "plan_stand.h"

namespace fs = std::filesystem;
using namespace vando;

namespace {

constexpr int kStands = 300;  // a plan run; the issue's 1,000 scale linearly

const char* kOptions = "[options]\nC = 10\nH = 2\nI = 2\nG = 0\n";
const char* kIssueSteps =
    "[[management]]\ncycle = 5\naction = \"thin\"\norder = \"below\"\nbasal_area = 70\n"
    "[economics]\nsawtimber_rate = 260\ndiscount_rate = 5\n"
    "[[economics.activity]]\nname = \"TAX\"\nkind = \"cost\"\nfirst = 2001\nlast = 2100\namount = 2\n";

// The same ten cycles as run_bench's dialogue: every pause and question "N".
std::string TenCycleKeys() {
  std::string keys = "\nN\nC\n10\nH\n2\nI\n2\nG\n0\nZ\nN\nT200.DAT\nN\n";
  for (int i = 0; i < 414; ++i) keys += "N\n";
  return keys + "3\n\n\n";
}

fs::path Workdir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vando-plan-bench-" + std::to_string(getpid()));
    fs::create_directories(d / "stands");
    fs::copy(fs::path(VANDO_SOURCE_DIR) / "tests/fixtures/base", d,
             fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    for (int i = 0; i < kStands; ++i)
      fs::copy_file(d / "T200.DAT", d / "stands" / ("S" + std::to_string(1000 + i) + ".DAT"),
                    fs::copy_options::overwrite_existing);
    std::ofstream(d / "one.toml") << "stands = [\"T200.DAT\"]\n" << kOptions;
    std::ofstream(d / "issue_one.toml") << "stands = [\"T200.DAT\"]\n" << kOptions << kIssueSteps;
    std::ofstream(d / "issue.toml") << "stands = [\"stands/*.DAT\"]\n" << kOptions << kIssueSteps;
    std::ofstream(d / "ten_cycles.keys") << TenCycleKeys();
    return d;
  }();
  return dir;
}

void StandFromPlan(benchmark::State& state, const char* planFile) {
  ProjectFirstStand(state, Workdir() / planFile);
}

void BM_PlanStandTenCycles(benchmark::State& state) { StandFromPlan(state, "one.toml"); }
void BM_PlanStandThinAndEconomics(benchmark::State& state) { StandFromPlan(state, "issue_one.toml"); }

void BM_DialogueTenCycles(benchmark::State& state) {
  const fs::path dir = Workdir();
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      dup2(open("ten_cycles.keys", O_RDONLY), 0);
      dup2(open("/dev/null", O_WRONLY), 1);
      execl(VANDO_BINARY, VANDO_BINARY, "--csv", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the dialogue did not end normally");
      break;
    }
  }
}

// The same stands projected by N threads with their rows dropped: what the
// workers alone scale to, without the one writer that a run commits through.
void BM_PlanProjectionOnly(benchmark::State& state) {
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  if (auto e = ReadPlan(Workdir() / "issue.toml", plan, sp, dev, "")) {
    state.SkipWithError(e->What().c_str());
    return;
  }
  const int jobs = static_cast<int>(state.range(0));
  std::atomic<int> failed{0};
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
      workers.emplace_back([&] {
        for (std::size_t i; (i = next++) < plan.stands.size();)
          if (!ProjectPlanStand(plan, sp, dev, plan.stands[i]).ok) ++failed;
      });
    for (std::thread& w : workers) w.join();
  }
  if (failed > 0) state.SkipWithError("a stand failed");
  state.counters["stands_per_s"] = benchmark::Counter(
      static_cast<double>(plan.stands.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlanRun(benchmark::State& state) {
  const fs::path dir = Workdir();
  RunArgs a;
  a.plan = (dir / "issue.toml").string();
  a.jobs = static_cast<int>(state.range(0));
  a.database = (dir / ("bench-" + std::to_string(a.jobs) + ".sqlite")).string();
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* ext : {"", "-wal", "-shm"}) fs::remove(a.database + ext);
    state.ResumeTiming();
    std::ostringstream out, err;
    if (RunPlan(a, "", out, err, false, "bench") != 0) {
      state.SkipWithError((out.str() + err.str()).c_str());
      break;
    }
  }
  state.counters["stands_per_s"] =
      benchmark::Counter(static_cast<double>(kStands), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_PlanStandTenCycles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanStandThinAndEconomics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialogueTenCycles)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanProjectionOnly)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseRealTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanRun)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseRealTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// Naming every stand's outputs: N imported stand ids that share their first
// 28 characters (every name clashes) or ordinary ids, as the plan's reader
// and the import name them.
std::vector<std::string> StandIds(int n, bool clashing) {
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i)
    ids.push_back(clashing ? "Compartment 12 north ridge pl" + std::to_string(100000 + i)
                           : "Stand " + std::to_string(100000 + i));
  std::sort(ids.begin(), ids.end());
  return ids;
}

void NamePlanOutputs(benchmark::State& state, bool clashing) {
  const std::vector<std::string> ids = StandIds(static_cast<int>(state.range(0)), clashing);
  for (auto _ : state) {
    Plan plan;
    for (const std::string& id : ids) plan.stands.push_back({id, "TREES.CSV", true, "", "", "TREES.CSV", ""});
    planread::NameOutputs(plan);
    benchmark::DoNotOptimize(plan.stands.back().name);
  }
}
void BM_NameOutputsClashing(benchmark::State& state) { NamePlanOutputs(state, true); }
void BM_NameOutputsOrdinary(benchmark::State& state) { NamePlanOutputs(state, false); }

void BM_NameStandFilesClashing(benchmark::State& state) {
  const std::vector<std::string> ids = StandIds(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    std::vector<ImportedStand> stands(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) stands[i].id = ids[i];
    NameStandFiles(stands);
    benchmark::DoNotOptimize(stands.back().fileName);
  }
}

BENCHMARK(BM_NameOutputsClashing)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameOutputsOrdinary)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameStandFilesClashing)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
