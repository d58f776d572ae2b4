// Each plot of a stand tallied on its own by the program's stand tally, for
// the cruise statistics.
#include <map>
#include <set>
#include <tuple>

#include "import/cruise.h"
#include "reports/reports.h"
#include "stand/species_file.h"
#include "text/format.h"

namespace vando::importing {

std::optional<CruiseStatistics> PlotStatistics(Program& p, const std::vector<TreeLine>& lines,
                                               const Design& design, long long plots, int rule,
                                               std::string& why) {
  // Records of one plot, per acre of that plot: species, DBH, status, class.
  using Key = std::tuple<int, int, int, int>;
  std::map<std::string, std::map<Key, double>> byPlot;
  for (const TreeLine& tl : lines) {
    if (tl.hasTpa) {
      why = "its trees are given per acre (tpa), not by plot";
      return std::nullopt;
    }
    if (tl.plot.empty()) {
      why = "some of its tree lines name no plot";
      return std::nullopt;
    }
    byPlot[tl.plot][{tl.keld, tl.dbh10, tl.stat, tl.clas}] += tl.count * design.PerTree(tl.dbh10 / 10.0);
  }
  CruiseStatistics c;
  c.plots = static_cast<int>(plots);
  c.t = StudentT95(c.plots - 1);
  c.boardFootRule = rule == 2 ? std::string(Trim(p.sp.volLabel)) : "INT. 1/4";
  const RunOptions saved = p.opt;
  p.opt = RunOptions{};
  p.opt.H = rule;
  std::array<std::vector<double>, kCruiseFigures> per;
  auto tally = [&](std::array<double, kCruiseFigures>& sum) {
    TallyStand(p);
    sum[kFigTpa] += p.tally.stand.liveTPA;
    sum[kFigBa] += p.tally.stand.liveBA;
    sum[kFigMerch] += p.tally.standVol.sawCuft + p.tally.standVol.pulpCuft;
    sum[kFigSaw] += p.tally.standVol.sawBdft;
    p.trees.NUMTRS = 0;
  };
  for (const auto& [plot, records] : byPlot) {
    std::array<double, kCruiseFigures> sum{};
    p.trees.NUMTRS = 0;
    for (const auto& [key, tpa] : records) {
      if (p.trees.NUMTRS == kMaxTrees) tally(sum);  // a plot of more records, in parts
      const auto [keld, dbh10, stat, clas] = key;
      TreeRecord& r = p.trees.at(++p.trees.NUMTRS);
      r = TreeRecord{};
      r.SEQ = p.trees.NUMTRS;
      r.KELD = keld;
      r.GRP = GroupOfKeld(p.sp, keld);
      r.STAT = stat;
      r.CLAS = clas;
      r.DBH = static_cast<float>(dbh10 / 10.0);
      r.TPA = static_cast<float>(tpa);
      r.BA = r.DBH * r.DBH * r.TPA * kBAFactor;
    }
    if (p.trees.NUMTRS > 0) tally(sum);
    for (int k = 0; k < kCruiseFigures; ++k) per[k].push_back(sum[k]);
  }
  // Plots counted that no tree names are plots without trees.
  for (long long k = static_cast<long long>(byPlot.size()); k < plots; ++k)
    for (int f = 0; f < kCruiseFigures; ++f) per[f].push_back(0);
  p.opt = saved;
  for (int k = 0; k < kCruiseFigures; ++k) c.figure[k] = Statistics(per[k]);
  return c;
}

}  // namespace vando::importing
