// vando merge of four shard databases of 1000 stands in all, each stand
// with about the rows a two-cycle projection with economics writes (140
// conditions, 35 volumes, 26 NPV profile rows and a log entry).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plan/database.h"
#include "plan/merge.h"
#include "plan/run.h"

namespace {

using namespace vando;
namespace fs = std::filesystem;

// Searches the table list by file name and falls back to the first table when none matches.
const CsvTable& Table(const std::string& file) {
  for (const CsvTable& t : CsvTables())
    if (t.file == file) return t;
  return CsvTables().front();
}

std::vector<CsvRow> Rows(const std::string& file, int n) {
  const CsvTable& t = Table(file);
  std::vector<CsvRow> rows;
  for (int i = 0; i < n; ++i) {
    CsvRow r(t.header.size());
    // Cells are numbers as text that vary by row and column: row 2, column 3 gives 2 * 31 + 3 =
    // 65, so "65.25". The first two columns are then overwritten with names.
    for (std::size_t c = 0; c < r.size(); ++c) r[c] = std::to_string(i * 31 + c) + ".25";
    r[0] = "PROPERTY";
    r[1] = "STAND";
    rows.push_back(r);
  }
  return rows;
}

// Builds the plan folder and the finished shard databases on construction and deletes the whole
// folder on destruction, so it must outlive the merges that read it.
struct Shards {
  fs::path dir = fs::temp_directory_path() / ("vando-merge-bench-" + std::to_string(getpid()));
  std::vector<std::string> files;
  Shards(int stands, int shards) {
    fs::create_directories(dir / "stands");
    // The plan the merge reads again: its stands' files (only their bytes
    // are read) and the species table.
    fs::copy_file(fs::path(VANDO_SOURCE_DIR) / "data/ROVOZED.DAT", dir / "ROVOZED.DAT");
    // The same text goes into plan.toml and into each shard's run record, so the two agree.
    const std::string planText = "stands = [\"stands/*.DAT\"]\n";
    std::ofstream(dir / "plan.toml") << planText;
    // Starting at 100000 gives the names equal width, so they sort in number order.
    for (int i = 0; i < stands; ++i)
      std::ofstream(dir / "stands" / ("STAND" + std::to_string(100000 + i) + ".DAT")) << "stand " << i << "\n";
    Plan plan;
    SpeciesTable sp;
    Devices dev;
    ReadPlan(dir / "plan.toml", plan, sp, dev, "");
    std::vector<const PlanStand*> all;
    for (const PlanStand& p : plan.stands) all.push_back(&p);
    const RunInputs inputs = InputsOf(plan, all);
    // One set of rows serves all stands; only the key and the input digest change before each
    // commit.
    StandRows s;
    s.ok = true;
    s.tables = {{"CONDITIONS.CSV", Rows("CONDITIONS.CSV", 140), {}},
                {"VOLUMES.CSV", Rows("VOLUMES.CSV", 35), {}},
                {"NPVPROFILE.CSV", Rows("NPVPROFILE.CSV", 26), {}}};
    s.log = {{2034, 1, "Thin, from below to  60 square feet of basal area in 2034"}};
    for (int k = 1; k <= shards; ++k) {
      files.push_back((dir / ("shard-" + std::to_string(k) + ".sqlite")).string());
      ResultsDatabase db(files.back());
      bool resumed = false;
      const std::string shard = std::to_string(k) + "/" + std::to_string(shards);
      const std::int64_t id = db.BeginRun({planText, "VANDO 1.0", "A=5", shard, stands / shards,
                                           (dir / "plan.toml").string(), inputs},
                                          resumed);
      // Stands are dealt out in turn: with four shards, shard 1 takes 0, 4, 8 and so on up to 996,
      // shard 2 takes 1, 5, 9. Each shard gets 250 and no stand falls in two.
      for (int i = k - 1; i < stands; i += shards) {
        s.key = "STAND" + std::to_string(100000 + i) + ".DAT";
        // at() throws if the plan did not pick up a file of this name, so the key must match the
        // file written above.
        s.inputDigest = inputs.stands.at(s.key);
        db.Commit(id, s);
      }
      db.FinishRun(id);
    }
  }
  ~Shards() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_Merge4Shards1000Stands(benchmark::State& state) {
  Shards shards(1000, 4);
  const std::string out = (shards.dir / "merged.sqlite").string();
  for (auto _ : state) {
    // The last pass's output is removed so that each merge starts without one; this small cost is
    // timed.
    fs::remove(out);
    std::ostringstream log, err;
    if (MergeShards(out, shards.files, "", "", log, err) != kMergeOk) state.SkipWithError(err.str().c_str());
  }
  // kIsRate only divides by time, so the iterations are multiplied in by hand: 10 passes count as
  // 10,000 stands.
  state.counters["stands/s"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Merge4Shards1000Stands)->Unit(benchmark::kMillisecond);

}  // namespace
