// The stand tally behind every stand report: live, cut and mortality
// figures by species group and diameter class, volumes by group, and the
// mean annual increment.
#include <string>

#include "reports/csv.h"
#include "reports/reports.h"
#include "text/format.h"

namespace vando {
namespace {

// Debug lines of the tally go to the printer only. Callers test the level
// first: forming the lines of every record would cost more than the tally.
void TallyDebug(Program& p, std::string_view line) { p.con.Line(Dev::Printer, line); }

// Volumes of one standing record into its group: residue always, then
// sawtimber (sawlog plus the stem above it as pulpwood) or pole pulpwood.
void TallyLiveVolumes(Program& p, TallyVolumes& v, bool debug) {
  const TreeRecord& t = p.trees.cur;
  const int g = t.GRP;
  if (debug) {
    TallyDebug(p, "");
    TallyDebug(p, "");
    TallyDebug(p, " Tree:" + I(t.SEQ, 4));
  }
  const Residue residue = VOLResidue(p);
  v.resTons += residue.tons;
  v.resCuft += residue.cuft;
  if (debug)
    TallyDebug(p, " Total residue in tons=" + F(v.resTons, 6, 1) +
                      ", residue in CUFT=" + F(v.resCuft, 6, 1));
  if (t.CLAS == 20 && t.DBH >= p.sp.SAWDBH.at(g - 1)) {
    v.sawBdft += VOL(p, 2);
    const float V1 = VOL(p, 1);
    float V3 = VOL(p, 3);
    if (V3 > V1) V3 = V1;  // the sawlog cannot outgrow the merchantable stem
    v.sawCuft += V3;
    v.pulpCuft += V1 - V3;
    if (debug) {
      TallyDebug(p, " TOTALS:");
      TallyDebug(p, " SAWLOG IN BDFT=" + F(v.sawBdft, 6, 1) + ", SAWLOG IN CUFT=" +
                        F(v.sawCuft, 6, 1) + ", PORTION ABOVE SAWLOG GOING ");
      TallyDebug(p, " TO PULPWOOD=" + F(v.pulpCuft, 6, 1));
    }
  } else if (t.DBH >= p.sp.PULPDBH.at(g - 1) && t.CLAS != 40) {
    v.pulpCuft += VOL(p, 1);
    if (debug) TallyDebug(p, " TOTAL POLE PULPWOOD=" + F(v.pulpCuft, 6, 1));
  }
}

// One pass over the tree list into the cells; returns the merchantable
// volume of every cut record, whatever its year of cutting.
float TallyRecords(Program& p, bool volumes, bool debug) {
  StandTally& T = p.tally;
  float cutMerch = 0;
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    p.trees.Load(i);
    const TreeRecord& t = p.trees.cur;
    const int g = t.GRP;
    T.present.at(g - 1) = true;
    if (t.STAT == kDead) continue;
    TallyFigures& cell = T.cell.at(g - 1).at(p.st.DiameterClass(t.DBH) - 1);
    if (t.STAT == kCut) {
      if (t.YRCUT == p.st.year) {
        cell.cutTPA += t.TPA;
        cell.cutBA += t.BA;
      }
      if (volumes && t.CLAS != 40 && t.DBH >= p.sp.PULPDBH.at(g - 1)) cutMerch += VOL(p, 1);
      continue;
    }
    // Live means standing (1, 6..9), as in BATOT and the stand statistics.
    if (!Standing(t)) continue;
    cell.liveTPA += t.TPA;
    cell.liveBA += t.BA;
    cell.liveDBH += t.DBH * t.TPA;
    cell.liveCAI += t.CAI * t.TPA;
    if (volumes) TallyLiveVolumes(p, T.groupVol.at(g - 1), debug);
  }
  return cutMerch;
}

// Cut and mortality counts of a cell or total into a higher total.
void AddCounts(TallyFigures& to, const TallyFigures& from) {
  to.liveTPA += from.liveTPA;
  to.liveBA += from.liveBA;
  to.cutTPA += from.cutTPA;
  to.cutBA += from.cutBA;
  to.mortTPA += from.mortTPA;
  to.mortBA += from.mortBA;
}

// Carry the DBH and increment sums upward, then turn the figure's own sums
// into means (only where it has live trees).
void CarryMeans(TallyFigures& f, TallyFigures* up1, TallyFigures* up2) {
  if (f.liveTPA <= 0) return;
  for (TallyFigures* up : {up1, up2}) {
    if (!up) continue;
    up->liveDBH += f.liveDBH;
    up->liveCAI += f.liveCAI;
  }
  f.liveDBH /= f.liveTPA;
  f.liveCAI /= f.liveTPA;
}

void AddVolumes(TallyVolumes& to, const TallyVolumes& from) {
  to.sawCuft += from.sawCuft;
  to.sawBdft += from.sawBdft;
  to.pulpCuft += from.pulpCuft;
  to.resTons += from.resTons;
  to.resCuft += from.resCuft;
}

void SumTotals(Program& p, bool volumes) {
  StandTally& T = p.tally;
  const int NCLASS = p.st.NCLASS;
  for (int g = 1; g <= kGroups; ++g) {
    if (!T.present.at(g - 1)) continue;
    TallyFigures& group = T.group.at(g - 1);
    for (int k = 1; k <= NCLASS; ++k) {
      TallyFigures& cell = T.cell.at(g - 1).at(k - 1);
      // The cell carries its mortality so its row can show it.
      cell.mortTPA = p.st.mortTPA.at(g - 1).at(k - 1);
      cell.mortBA = p.st.mortBA.at(g - 1).at(k - 1);
      CarryMeans(cell, &group, &T.cls.at(k - 1));
      AddCounts(group, cell);
      AddCounts(T.cls.at(k - 1), cell);
    }
    CarryMeans(group, nullptr, nullptr);
    if (volumes) AddVolumes(T.standVol, T.groupVol.at(g - 1));
  }
  for (int k = 1; k <= NCLASS; ++k) {
    CarryMeans(T.cls.at(k - 1), &T.stand, nullptr);
    AddCounts(T.stand, T.cls.at(k - 1));
  }
  CarryMeans(T.stand, nullptr, nullptr);
}

}  // namespace

void TallyStand(Program& p) {
  const bool volumes = p.opt.H != 0;
  const bool debug = p.opt.F != 0 && p.opt.G == 1;
  p.tally = StandTally{};
  const float cutMerch = TallyRecords(p, volumes, debug);
  SumTotals(p, volumes);
  const StandTally& T = p.tally;
  p.tally.MAI = p.st.age <= 0
                    ? 0
                    : (T.standVol.sawCuft + T.standVol.pulpCuft + cutMerch) / p.st.age;
}

void StandReport(Program& p, std::string_view title) {
  p.con.Say("");
  Pause(p.con, " Press <ENTER> for report:");
  TallyStand(p);
  const bool volumes = p.opt.H != 0;
  WriteStandReport(p, title, p.opt.G == 1);
  if (p.csv) CsvStandReport(p, title);
  if (volumes) p.marks.volumeNotesPending = false;
}

}  // namespace vando
