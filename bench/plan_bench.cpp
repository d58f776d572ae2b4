// Plans: one stand of 200 records projected from a plan in the process
// (ten cycles, volumes and five classes, with and without a thinning and an
// economic evaluation), the same ten cycles as a scripted dialogue in a
// process of its own, whole plan runs of 1,000 such stands into the
// database with 1 to 15 jobs (stands per second in the counters), the
// writer against a raw insert of the same rows, the cost of a step's
// condition, and the naming of many stands' outputs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>
#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "plan/condition.h"
#include "plan/database.h"
#include "import/import.h"
#include "plan/plan.h"
#include "plan/plan_fields.h"
#include "plan/run.h"
#include "plan/stand_job.h"
#include "plan_stand.h"
#include "stand/tree_file.h"

namespace fs = std::filesystem;
using namespace vando;

namespace {

constexpr int kStands = 1000;  // a plan run

const char* kOptions = "[options]\nC = 10\nH = 2\nI = 2\nG = 0\n";
const char* kThinAndEvaluate =
    "[[management]]\ncycle = 5\naction = \"thin\"\norder = \"below\"\nbasal_area = 70\n"
    "[economics]\nsawtimber_rate = 260\ndiscount_rate = 5\n"
    "[[economics.activity]]\nname = \"TAX\"\nkind = \"cost\"\nfirst = 2001\nlast = 2100\namount = 2\n";

// The same ten cycles as run_bench's dialogue: every pause and question "N".
std::string TenCycleKeys() {
  std::string keys = "\nN\nC\n10\nH\n2\nI\n2\nG\n0\nZ\nN\nT200.DAT\nN\n";
  for (int i = 0; i < 414; ++i) keys += "N\n";
  return keys + "3\n\n\n";
}

// The work folder, removed when the benchmarks end: a thousand stands and
// their databases, some 40 MB a run.
struct WorkFolder {
  fs::path dir;
  ~WorkFolder() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

fs::path Workdir() {
  static WorkFolder folder{[] {
    fs::path d = fs::temp_directory_path() / ("vando-plan-bench-" + std::to_string(getpid()));
    fs::create_directories(d / "stands");
    fs::copy(fs::path(VANDO_SOURCE_DIR) / "tests/fixtures/base", d,
             fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    for (int i = 0; i < kStands; ++i)
      fs::copy_file(d / "T200.DAT", d / "stands" / ("S" + std::to_string(1000 + i) + ".DAT"),
                    fs::copy_options::overwrite_existing);
    std::ofstream(d / "one.toml") << "stands = [\"T200.DAT\"]\n" << kOptions;
    std::ofstream(d / "thin_evaluate_one.toml") << "stands = [\"T200.DAT\"]\n" << kOptions << kThinAndEvaluate;
    std::ofstream(d / "thin_evaluate.toml") << "stands = [\"stands/*.DAT\"]\n" << kOptions << kThinAndEvaluate;
    std::ofstream(d / "classes.toml") << "stands = [\"stands/*.DAT\"]\n" << kOptions << kThinAndEvaluate
                                      << "[output]\ndetail = \"classes\"\n";
    std::ofstream(d / "ten_cycles.keys") << TenCycleKeys();
    return d;
  }()};
  return folder.dir;
}

void StandFromPlan(benchmark::State& state, const char* planFile) {
  ProjectFirstStand(state, Workdir() / planFile);
}

void BM_PlanStandTenCycles(benchmark::State& state) { StandFromPlan(state, "one.toml"); }
void BM_PlanStandThinAndEconomics(benchmark::State& state) { StandFromPlan(state, "thin_evaluate_one.toml"); }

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
  if (auto e = ReadPlan(Workdir() / "thin_evaluate.toml", plan, sp, dev, "")) {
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

void PlanRun(benchmark::State& state, const char* planFile) {
  const fs::path dir = Workdir();
  RunArgs a;
  a.plan = (dir / planFile).string();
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

// The default detail: the stand-total rows of conditions and volumes.
void BM_PlanRun(benchmark::State& state) { PlanRun(state, "thin_evaluate.toml"); }
// Every group and class row, as before the detail was chosen.
void BM_PlanRunClasses(benchmark::State& state) { PlanRun(state, "classes.toml"); }

// The rows of the first `n` stands of a plan as the workers have them.
std::vector<StandRows> StandRowsOf(const char* planFile, int n, std::size_t& rows) {
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  std::vector<StandRows> out;
  rows = 0;
  if (ReadPlan(Workdir() / planFile, plan, sp, dev, "")) return out;
  for (int i = 0; i < n; ++i) {
    out.push_back(ProjectPlanStand(plan, sp, dev, plan.stands[i]));
    TypeCells(out.back());
    for (const StandRows::Table& t : out.back().tables) rows += t.rows.size();
  }
  return out;
}

std::vector<StandRows> ClassRows(int n, std::size_t& rows) { return StandRowsOf("classes.toml", n, rows); }

constexpr int kWriterStands = 100;

// A new database `name` in the work folder with a run begun.
std::unique_ptr<ResultsDatabase> FreshRun(const char* name, std::int64_t& runId) {
  const std::string file = (Workdir() / name).string();
  for (const char* ext : {"", "-wal", "-shm"}) fs::remove(file + ext);
  auto db = std::make_unique<ResultsDatabase>(file);
  bool resumed = false;
  runId = db->BeginRun({"plan", "bench", "", "", kWriterStands, "", {}}, resumed);
  return db;
}

// The run's writer: the stands committed together, each whole, as a run
// commits stands already projected.
void BM_WriterRows(benchmark::State& state) {
  std::size_t rows = 0;
  const std::vector<StandRows> stands = ClassRows(kWriterStands, rows);
  std::vector<const StandRows*> all;
  for (const StandRows& s : stands) all.push_back(&s);
  for (auto _ : state) {
    state.PauseTiming();
    std::int64_t id = 0;
    const auto db = FreshRun("writer.sqlite", id);
    state.ResumeTiming();
    db->Commit(id, all);
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

// The writer as a run has it: blocks of consecutive stands, each a
// database image a worker built (the building not timed: the workers do
// it in parallel), copied record by record, one transaction per block.
void BM_WriterBlocks(benchmark::State& state) {
  const int per = static_cast<int>(state.range(0));
  const bool classes = state.range(1) != 0;
  std::size_t rows = 0;
  std::vector<StandRows> stands = classes ? ClassRows(kWriterStands, rows) : StandRowsOf("thin_evaluate.toml", kWriterStands, rows);
  for (auto _ : state) {
    state.PauseTiming();
    std::int64_t id = 0;
    const auto db = FreshRun("blocks.sqlite", id);
    ResultsDatabase block(ResultsDatabase::InMemory{});
    std::vector<StandImage> images;
    for (int i = 0; i < kWriterStands; i += per) {
      for (int k = i; k < std::min(kWriterStands, i + per); ++k) block.Add(id, stands[k]);
      images.push_back(block.TakeImage());
    }
    state.ResumeTiming();
    for (StandImage& image : images) db->CommitImage(id, std::move(image));
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["stands_per_s"] = benchmark::Counter(kWriterStands, benchmark::Counter::kIsIterationInvariantRate);
}

// The same rows by one prepared single-row insert per table in one
// transaction, into the same tables: what SQLite takes at best.
void BM_RawInsert(benchmark::State& state) {
  std::size_t rows = 0;
  const std::vector<StandRows> stands = ClassRows(kWriterStands, rows);
  const std::string file = (Workdir() / "raw.sqlite").string();
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* ext : {"", "-wal", "-shm"}) fs::remove(file + ext);
    { ResultsDatabase schema(file); }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA cache_size=-65536"})
      sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    std::map<std::string, sqlite3_stmt*> insert;
    for (const CsvTable& t : CsvTables()) {
      std::string sql = "INSERT INTO " + TableName(t.file) + " VALUES (?, ?";
      for (std::size_t i = 0; i < t.header.size(); ++i) sql += ", ?";
      sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &insert[t.file], nullptr);
    }
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const StandRows& s : stands)
      for (const StandRows::Table& t : s.tables) {
        sqlite3_stmt* q = insert[t.file];
        const std::size_t width = t.rows.empty() ? 0 : t.cells.size() / t.rows.size();
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
          sqlite3_bind_int64(q, 1, 1);
          sqlite3_bind_text(q, 2, s.key.c_str(), -1, SQLITE_STATIC);
          for (std::size_t i = 0; i < width; ++i) {
            const StandRows::Cell& c = t.cells[r * width + i];
            const int at = static_cast<int>(i) + 3;
            switch (c.kind) {
              case StandRows::Cell::Null: sqlite3_bind_null(q, at); break;
              case StandRows::Cell::Integer: sqlite3_bind_int64(q, at, c.i); break;
              case StandRows::Cell::Real: sqlite3_bind_double(q, at, c.d); break;
              case StandRows::Cell::Text:
                sqlite3_bind_text(q, at, t.rows[r][i].data(), static_cast<int>(t.rows[r][i].size()), SQLITE_STATIC);
                break;
            }
          }
          sqlite3_step(q);
          sqlite3_reset(q);
        }
      }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    for (auto& [f, q] : insert) sqlite3_finalize(q);
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

// One step's condition when its turn comes: the stand's figures (its
// standing trees, stocking and, volumes on, their volumes) and the
// condition's value, on the 200-record stand after its tree list is read.
void BM_ConditionPerStep(benchmark::State& state) {
  std::istringstream keys("N\n");
  std::ostringstream screen;
  Console con(keys, screen, false);
  con.SetKeyboardIsFile(true);
  auto p = std::make_unique<Program>(con);
  Plan plan;
  Devices dev;
  if (auto e = ReadPlan(Workdir() / "one.toml", plan, p->sp, dev, "")) {
    state.SkipWithError(e->What().c_str());
    return;
  }
  p->opt = plan.options;
  std::ifstream in(Workdir() / "T200.DAT");
  ReadOpenedTreeList(*p, "T200.DAT", in);
  ConditionError error;
  const auto when = Condition::Parse(state.range(0) ? "stocking > 100 and age >= 30 or bdft > 5000"
                                                    : "stocking > 100 and age >= 30",
                                     error);
  int held = 0;
  for (auto _ : state) held += when->Holds(FiguresOfStand(*p, *when));
  benchmark::DoNotOptimize(held);
}

BENCHMARK(BM_PlanStandTenCycles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanStandThinAndEconomics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialogueTenCycles)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanProjectionOnly)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseRealTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanRun)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseRealTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanRunClasses)->Arg(1)->Arg(15)->UseRealTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriterRows)->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// Stands per block; 0 the default detail, 1 every class row.
BENCHMARK(BM_WriterBlocks)->Args({1, 0})->Args({4, 0})->Args({16, 0})->Args({50, 0})->Args({16, 1})->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert)->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// 0: a condition of stocking and age; 1: one that names board feet too.
BENCHMARK(BM_ConditionPerStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
    for (const std::string& id : ids) plan.stands.push_back({id, "TREES.CSV", true, "", "", "TREES.CSV", "", {}, {}, 0});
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
