// vando serve's routes in the process, without the network: the stands
// table of a folder of 1,000 tree lists (read once, then from the figures
// kept until a file changes), a stand's results page (its yield table and
// the runs of its database) and one chart's SVG drawn from the database.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "plan/run.h"
#include "serve/site.h"

namespace {

using namespace vando;
namespace fs = std::filesystem;

const fs::path kData = fs::path(VANDO_SOURCE_DIR) / "data";

// A folder of `stands` tree lists (the shipped samples in turn) and a
// plan's database of ten cycles with a thinning for two of them.
struct BenchSite {
  explicit BenchSite(int stands) : dir(fs::temp_directory_path() / ("vando-serve-bench-" + std::to_string(getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir / "stands");
    for (const char* f : {"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF"}) fs::copy_file(kData / f, dir / f);
    const char* samples[] = {"OAKHICK.DAT", "SLPINE.DAT", "MIXEDHW.DAT"};
    for (int i = 0; i < stands; ++i)
      fs::copy_file(kData / samples[i % 3], dir / "stands" / ("S" + std::to_string(10000 + i) + ".DAT"));
    fs::copy_file(kData / "OAKHICK.DAT", dir / "OAKHICK.DAT");
    std::ofstream(dir / "p.toml") << "stands = [\"OAKHICK.DAT\"]\n[options]\nC = 10\nH = 1\nI = 2\n"
                                     "[[management]]\ncycle = 4\naction = \"thin\"\norder = \"below\"\nstocking = \"B-line\"\n";
    RunArgs args;
    args.plan = (dir / "p.toml").string();
    std::ostringstream out, err;
    RunPlan(args, kData, out, err, false, "bench");
    site.root = fs::canonical(dir);
    site.data = kData;
    site.token = "t";
    site.hosts = {"127.0.0.1:1"};
  }
  ~BenchSite() { fs::remove_all(dir); }
  HttpResponse Get(const std::string& path, std::map<std::string, std::string> query) {
    HttpRequest rq;
    rq.method = "GET";
    rq.path = path;
    rq.query = std::move(query);
    rq.headers = {{"host", "127.0.0.1:1"}, {"x-vando-token", "t"}};
    return Answer(site, rq);
  }
  fs::path dir;
  Site site;
};

void BM_ServeStandsTable(benchmark::State& state) {
  BenchSite b(1000);
  const bool cold = state.range(0) != 0;
  b.Get("/api/stands", {});
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      b.site.stands.clear();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(b.Get("/api/stands", {}).body.size());
  }
}
BENCHMARK(BM_ServeStandsTable)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ServeStandResultsPage(benchmark::State& state) {
  BenchSite b(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.Get("/api/results/table", {{"db", "results.sqlite"}, {"run", "1"}, {"table", "summary"},
                                                          {"stand", "OAKHICK.DAT"}}).body.size());
    benchmark::DoNotOptimize(b.Get("/api/results", {{"db", "results.sqlite"}}).body.size());
  }
}
BENCHMARK(BM_ServeStandResultsPage)->Unit(benchmark::kMillisecond);

void BM_ServeChartSvg(benchmark::State& state) {
  BenchSite b(0);
  const char* kinds[] = {"stocking", "density", "yield"};
  const std::string kind = kinds[state.range(0)];
  state.SetLabel(kind);
  for (auto _ : state)
    benchmark::DoNotOptimize(b.Get("/api/results/chart", {{"db", "results.sqlite"}, {"run", "1"},
                                                          {"stand", "OAKHICK.DAT"}, {"kind", kind}}).body.size());
}
BENCHMARK(BM_ServeChartSvg)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
