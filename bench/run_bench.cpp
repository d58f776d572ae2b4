// Whole scripted runs as processes against a trivial program, with the
// peak memory of each: a 200-record list with no cycles, and the batch case
// of ten cycles of the same list with second-rule volumes and five classes;
// and the same two as the median ratio of runs paired with the trivial one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Started without copying this process (posix_spawn), so that its size
// costs the child nothing; `errors` takes the child's standard error.
int Spawn(const std::vector<const char*>& argv, const fs::path& dir, const fs::path& keys,
          const fs::path& errors = "/dev/null") {
  posix_spawn_file_actions_t acts;
  posix_spawn_file_actions_init(&acts);
  posix_spawn_file_actions_addchdir_np(&acts, dir.c_str());
  posix_spawn_file_actions_addopen(&acts, 0, keys.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acts, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acts, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const char* a : argv) args.push_back(const_cast<char*>(a));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &acts, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&acts);
  if (failed) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program's own peak resident memory, in kB, through the small starter.
long PeakKb(const char* program, const fs::path& dir, const fs::path& keys) {
  const fs::path errors = dir / "peak.txt";
  if (Spawn({VANDO_PEAK, program}, dir, keys, errors) != 0) return -1;
  long kb = -1;
  std::ifstream(errors) >> kb;
  return kb;
}

// A folder for each set of answers: a run rewrites RUNOPT.DEF, so the
// options that the ten cycles set would otherwise be the next whole run's.
fs::path Workdir(const std::string& keys) {
  static const struct Top {
    fs::path dir = fs::temp_directory_path() / ("vando-bench-" + std::to_string(getpid()));
    ~Top() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } top;
  const fs::path d = top.dir / keys;
  if (fs::exists(d / keys)) return d;
  fs::create_directories(d);
  fs::copy(fs::path(VANDO_SOURCE_DIR) / "tests/fixtures/base", d,
           fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  std::ofstream(d / keys) << (keys == "keys" ? std::string(kKeys) : TenCycleKeys());
  return d;
}

void Measure(benchmark::State& state, const char* program, const char* keys = "keys") {
  fs::path dir = Workdir(keys);
  for (auto _ : state) {
    if (Spawn({program}, dir, dir / keys) != 0) {
      state.SkipWithError("the run did not end normally");
      break;
    }
  }
  state.counters["peak_rss_kb"] = static_cast<double>(PeakKb(program, dir, dir / keys));
}

// The program's time over the trivial one's, each run right after the
// other so that both see the same machine: the median of the ratios.
void Paired(benchmark::State& state, const char* keys) {
  fs::path dir = Workdir(keys);
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int trivial = Spawn({VANDO_TRIVIAL}, dir, dir / keys);
    const auto t1 = std::chrono::steady_clock::now();
    const int vando = Spawn({VANDO_BINARY}, dir, dir / keys);
    const auto t2 = std::chrono::steady_clock::now();
    if (trivial != 0 || vando != 0) {
      state.SkipWithError("a run did not end normally");
      return;
    }
    ratios.push_back(std::chrono::duration<double>(t2 - t1) / std::chrono::duration<double>(t1 - t0));
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["x_trivial"] = ratios[ratios.size() / 2];
}

void BM_TrivialProgram(benchmark::State& state) { Measure(state, VANDO_TRIVIAL); }
void BM_WholeRun200Records(benchmark::State& state) { Measure(state, VANDO_BINARY); }
void BM_TenCycles200Records(benchmark::State& state) {
  Measure(state, VANDO_BINARY, "ten_cycles.keys");
}

void BM_PairedWholeRun200Records(benchmark::State& state) { Paired(state, "keys"); }
void BM_PairedTenCycles200Records(benchmark::State& state) { Paired(state, "ten_cycles.keys"); }

BENCHMARK(BM_TrivialProgram)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRun200Records)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenCycles200Records)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedWholeRun200Records)->Iterations(201)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedTenCycles200Records)->Iterations(201)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
