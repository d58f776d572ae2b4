// Whole scripted runs as processes against a trivial program, with the
// peak memory of each: a 200-record list with no cycles, and the batch case
// of ten cycles of the same list with second-rule volumes and five classes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* kKeys =
    "\n"        // title pause
    "N\n"       // cautions
    "C\n0\n"    // no cycles
    "Z\n"
    "N\n"       // species listing
    "T200.DAT\n"
    "N\n"       // tree list display
    "\n"        // report pause
    "\n\n\n"    // three screenfuls more of the report
    "\n"        // pause after the initial report
    "\n"        // projection complete
    "3\n"       // end
    "\n"        // summary pause
    "\n";       // closing screen

// Ten cycles, H = 2, I = 2, no printer. Every pause and every question of
// the reports and the cycle loop takes "N" (a pause takes any line); the
// count is the number of such answers this list and these options ask for.
constexpr int kTenCycleAnswers = 414;

std::string TenCycleKeys() {
  std::string keys = "\nN\nC\n10\nH\n2\nI\n2\nG\n0\nZ\nN\nT200.DAT\nN\n";
  for (int i = 0; i < kTenCycleAnswers; ++i) keys += "N\n";
  return keys + "3\n\n\n";  // end, summary pause, closing screen
}

struct RunResult {
  int status;
  long maxRssKb;
};

RunResult Spawn(const char* program, const fs::path& dir, const fs::path& keys) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int in = open(keys.c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

fs::path Workdir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vando-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    fs::copy(fs::path(VANDO_SOURCE_DIR) / "tests/fixtures/base", d,
             fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    std::ofstream(d / "keys") << kKeys;
    std::ofstream(d / "ten_cycles.keys") << TenCycleKeys();
    return d;
  }();
  return dir;
}

void Measure(benchmark::State& state, const char* program, const char* keys = "keys") {
  fs::path dir = Workdir();
  long peak = 0;
  for (auto _ : state) {
    RunResult r = Spawn(program, dir, dir / keys);
    if (r.status != 0) {
      state.SkipWithError("the run did not end normally");
      break;
    }
    peak = std::max(peak, r.maxRssKb);
  }
  state.counters["peak_rss_kb"] = static_cast<double>(peak);
}

void BM_TrivialProgram(benchmark::State& state) { Measure(state, VANDO_TRIVIAL); }
void BM_WholeRun200Records(benchmark::State& state) { Measure(state, VANDO_BINARY); }
void BM_TenCycles200Records(benchmark::State& state) {
  Measure(state, VANDO_BINARY, "ten_cycles.keys");
}

BENCHMARK(BM_TrivialProgram)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRun200Records)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenCycles200Records)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
