// A thin from below of a full 200-record list down to about the B-line,
// through the whole menu dialogue, written to the screen and the printer.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "manage/manage.h"
#include "text/format.h"

namespace {

using namespace vando;

// 200 live records of oak and pine, 1 to 30 inches, 1 to 9 trees each.
void ThinStand(Program& p) {
  for (int g = 1; g <= kGroups; ++g) p.sp.groupName[g - 1] = "GROUP " + std::to_string(g);
  p.sp.NSPEC = 2;
  p.sp.keld[0] = 110;
  p.sp.keld[1] = 802;
  for (int i = 0; i < kMaxTrees; ++i) {
    TreeRecord& r = p.trees.row[i];
    r.SEQ = i + 1;
    r.KELD = i % 3 == 0 ? 110 : 802;
    r.GRP = r.KELD == 110 ? 2 : 20;
    r.DBH = 1.0f + static_cast<float>((i * 37) % 290) / 10.0f;
    r.TPA = 1.0f + static_cast<float>(i % 9);
    r.BA = r.DBH * r.DBH * r.TPA * kBAFactor;
    r.STAT = kLive;
    r.CLAS = 20;
    p.st.BATOT += r.BA;
    p.st.totalTPA += r.TPA;
  }
  p.trees.NUMTRS = kMaxTrees;
  p.st.year = 2000;
  p.opt.G = 1;
}

void BM_ThinFromBelow200(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::istringstream probe;
    std::ostringstream screen, printer;
    Console probeCon(probe, screen, false);
    Program stand(probeCon);
    ThinStand(stand);
    // A fully stocked stand keeps about 60 percent of its basal area at the B-line.
    const std::string target = F(0.6f * stand.st.BATOT, 8, 1);
    std::istringstream keys("B\nB\n\n\n" + target + "\n\n\n\n" + std::string(8, '\n'));
    Console con(keys, screen, false);
    con.AttachPrinter(&printer);
    Program p(con);
    ThinStand(p);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ManagementMenu(p));
    state.PauseTiming();
    if (p.st.log.count != 1) state.SkipWithError("the thinning was not recorded");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ThinFromBelow200)->Unit(benchmark::kMicrosecond);

}  // namespace
