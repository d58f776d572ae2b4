// The current stand statistics shown before every pass of the management
// menu: live trees and the trees cut this year, with their volumes.
#include <string>

#include "reports/reports.h"
#include "text/format.h"

namespace vando {
namespace {


// One row of the statistics block, per acre.
struct StatRow {
  float TPA = 0;
  float BATOT = 0;
  // The three parts add up to BATOT, because each tree falls in exactly one of them.
  float BASAW = 0, BAPOLE = 0, BASAP = 0;  // by size class, sq ft
  float dbhSum = 0;                        // DBH x TPA
  // Kept apart from TPA and dbhSum so that small trees do not pull down the mean shown as DBH>5.
  float tpa5 = 0, dbh5Sum = 0;             // the same over pole and saw sizes
  float BDFT = 0, CUFT = 0;

  // The size classes ignore the tree class.
  void Add(const TreeRecord& t, float SAWDBH, float PULPDBH) {
    BATOT += t.BA;
    TPA += t.TPA;
    dbhSum += t.DBH * t.TPA;
    // Both limits are inclusive: with limits of 9 and 5 inches, a 9.0 inch tree goes to BASAW, 8.9
    // to BAPOLE and 4.9 to BASAP.
    if (t.DBH >= SAWDBH) BASAW += t.BA;
    else if (t.DBH >= PULPDBH) BAPOLE += t.BA;
    else BASAP += t.BA;
    // A separate test, not another branch of the chain above, since sawtimber counts here as well
    // as poles.
    if (t.DBH >= PULPDBH) {
      tpa5 += t.TPA;
      dbh5Sum += t.DBH * t.TPA;
    }
  }
};

std::string Basal(const StatRow& r) {
  return Ir(r.TPA, 9) + F(r.BATOT, 6, 1) + F(r.BASAW, 6, 1) + F(r.BAPOLE, 7, 1) +
         F(r.BASAP, 6, 1);
}

std::string Volumes(const StatRow& r) {
  // Cords are derived from cubic feet when printed, so no sum of them is kept; at 79 cuft per
  // cord, 750 cuft prints as 9.5.
  return Ir(r.BDFT, 8) + Ir(r.CUFT, 8) + F(r.CUFT / kCuftPerCord, 8, 1);
}

void Table(Program& p, Dev d, const StatRow& live, const StatRow& cut, float DBAR) {
  // A stand with no tree of pole size or larger shows 0 instead of dividing by zero.
  const float dbh5 = live.tpa5 > 0 ? live.dbh5Sum / live.tpa5 : 0;
  p.con.Line(d, " " + X(42) + "___ _____" + X(2) + "SAWLOG" + X(2) + "[ TOTAL MERCH.]");
  p.con.Line(d, " " + X(7) + "TREES/AC BATOT BASAW BAPOLE BASAP" + X(2) + "DBH DBH>5" + X(4) +
                    "BDFT" + X(4) + "CUFT" + X(3) + "CORDS");
  p.con.Line(d, "  LIVE:" + Basal(live) + F(DBAR, 5, 1) + F(dbh5, 6, 1) + Volumes(live));
  // The 11 blanks span the two DBH columns of the LIVE row (5 + 6 wide), keeping the volumes
  // aligned.
  p.con.Line(d, "  CUT :" + Basal(cut) + X(11) + Volumes(cut));
}

void NoLiveTreesWarning(Program& p) {
  Console& con = p.con;
  if (p.st.lastCutYear <= p.st.year) {
    for (int i = 0; i < 3; ++i) con.Say("");
    if (p.st.lastCutYear == p.st.year) {
      con.Say(" No live trees exist on this stand." + X(2) + "Your only management");
      con.Say(" options are to uncut trees or list the tree list.");
    } else {
      con.Say(" No live trees exist on this stand.");
    }
    con.Say("");
  }
  con.Say(" If you plan to establish a new stand using the ingrowth option that will");
  con.Say(" appear after management/economics, the current tree list will be destroyed.");
  con.Say("");
  con.Say(" Consequently, you may want to list the current tree list now.");
}

// Sawlog board feet of acceptable trees and merchantable cubic feet of
// all but culls, of the standing record in the buffer.
void LiveVolumes(Program& p, float SAWDBH, float PULPDBH, float& bdft, float& cuft) {
  const TreeRecord& t = p.trees.cur;
  // The two tests are independent: an acceptable sawtimber tree adds to both sums. VOL works on
  // the buffer, so the record must be loaded first.
  if (t.CLAS == 20 && t.DBH >= SAWDBH) bdft += VOL(p, 2);
  if (t.CLAS != 40 && t.DBH >= PULPDBH) cuft += VOL(p, 1);
}

std::string Heading(const Program& p) {
  return "CURRENT STAND STATISTICS:" + I(p.st.year, 5) + ", CYCLE" + I(p.st.cycle, 3) +
         " FOR STAND \"" + A(p.hdr.stand, 8) + "\".";
}

}  // namespace

StandingVolumes VolumesStanding(Program& p) {
  StandingVolumes v;
  if (p.opt.H == 0) return v;
  // A copy, not a reference, because each Load below overwrites the buffer; it is put back after
  // the loop.
  const TreeRecord buffer = p.trees.cur;
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    if (!Standing(p.trees.at(i))) continue;
    p.trees.Load(i);
    const int g = p.trees.cur.GRP - 1;
    LiveVolumes(p, p.sp.SAWDBH.at(g), p.sp.PULPDBH.at(g), v.bdft, v.cuft);
  }
  p.trees.cur = buffer;
  return v;
}

bool StandStatistics(Program& p) {
  StatRow live, cut;
  const bool volumes = p.opt.H != 0;
  // DBAR stays at this zero when the pass finds no live trees.
  p.st.BATOT = p.st.totalTPA = p.st.DBAR = 0;
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    p.trees.Load(i);
    const TreeRecord& t = p.trees.cur;
    const float SAWDBH = p.sp.SAWDBH.at(t.GRP - 1);
    const float PULPDBH = p.sp.PULPDBH.at(t.GRP - 1);
    if (Standing(t)) {
      if (volumes) LiveVolumes(p, SAWDBH, PULPDBH, live.BDFT, live.CUFT);
      // Cuts of earlier years enter neither row: in 2000, a record cut in 1990 is skipped.
      live.Add(t, SAWDBH, PULPDBH);
    } else if (t.STAT == kCut && t.YRCUT == p.st.year) {
      if (volumes) {
        if (t.DBH >= SAWDBH) cut.BDFT += VOL(p, 2);
        if (t.DBH >= PULPDBH) cut.CUFT += VOL(p, 1);
      }
      cut.Add(t, SAWDBH, PULPDBH);
    }
  }
  p.st.BATOT = live.BATOT;
  p.st.totalTPA = live.TPA;
  // The mean is weighted by trees per acre: 10 trees of 12 in and 20 of 8 in give 280 / 30 = 9.3.
  if (live.TPA > 0) p.st.DBAR = live.dbhSum / live.TPA;
  const bool cutThisYear = cut.BATOT > 0;

  // The warning has to come before the pause, since the screen is cleared right after it.
  if (live.BATOT <= 0) NoLiveTreesWarning(p);
  p.con.Say("");
  Pause(p.con, " Press <ENTER> for management menu:");
  p.con.ClearScreen();

  p.con.Say("1 " + Heading(p));
  Table(p, Dev::Screen, live, cut, p.st.DBAR);
  if (p.opt.G == 1) {
    for (int i = 0; i < 4; ++i) p.con.Line(Dev::Printer, "");
    p.con.Line(Dev::Printer, " " + Rule('*'));
    p.con.Line(Dev::Printer, " " + Heading(p));
    p.con.Line(Dev::Printer, " " + Rule('*'));
    p.con.Line(Dev::Printer, "");
    Table(p, Dev::Printer, live, cut, p.st.DBAR);
  }
  if (volumes) {
    // Volumes are on here, so H is not 0, and any value but 1 takes the label from the species
    // data.
    const std::string rule = p.opt.H == 1 ? std::string("INT. 1/4\"") : A(p.sp.volLabel, 9);
    p.Report(" * BDFT VOLUMES ARE IN " + rule + "." + X(2) + "CUT VALUES ARE FOR THIS YEAR ONLY.");
    p.Report(" * TOTAL MERCH. IS FOR TREES >= 5\" DBH TO A 4\" TOP DOB.");
  }
  return cutThisYear;
}

}  // namespace vando
