// Value of the year's harvest and of the residual stand at stumpage rates.
#include <cmath>

#include "econ/econ.h"
#include "manage/actions.h"
#include "manage/manage.h"
#include "reports/reports.h"
#include "text/format.h"

namespace vando {
namespace {

// Sawlogs are kept in board feet, pulpwood and residue in cubic feet; the values are dollars per
// acre.
struct GroupValue {
  float sawBdft = 0, pulpCuft = 0, resCuft = 0;
  float sawValue = 0, pulpValue = 0, resValue = 0;
  float Total() const { return sawValue + pulpValue + resValue; }
};

void ValueLines(Program& p, const GroupValue& v) {
  p.Report("");
  p.Report(" SAWLOGS  =" + Ir(v.sawBdft, 10) + " BDFT,  $" + F(v.sawValue, 8, 2));
  p.Report(" PULPWOOD =" + F(v.pulpCuft / kCuftPerCord, 10, 1) + " CORDS, $" + F(v.pulpValue, 8, 2));
  p.Report(" RESIDUE  =" + F(v.resCuft, 10, 1) + " CUFT,  $" + F(v.resValue, 8, 2));
}

}  // namespace

// Each record is loaded as the current tree, priced, and added to this year's cut or to the
// residual stand. The sale income is then booked for the year.
void ValueHarvest(Program& p) {
  EconSettings& e = p.econ;
  ActionHeader(p, "Value After Management.");
  GroupValue cut, residual;
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    p.trees.Load(i);
    const TreeRecord& t = p.trees.cur;
    // The general rates hold unless the species has its own entry; the first match replaces all
    // three.
    std::array<float, 3> rate = e.stumpage;
    for (int k = 0; k < e.priceCount; ++k)
      if (e.price[k].keld == t.KELD) {
        rate = e.price[k].rate;
        break;
      }
    if (p.opt.F != 0 && p.opt.G == 1)
      p.con.Line(Dev::Printer, " SSTUMP,PSTUMP,RSTUMP = " + X(2) + F(rate[0], 6, 2) + X(2) +
                                   F(rate[1], 6, 2) + X(2) + F(rate[2], 6, 2));
    // Sawlogs are priced per 1000 board feet, pulpwood per cord and residue per 100 cubic feet: a
    // residue rate of 5 gives 0.05 per cubic foot.
    const float SSTUMP = rate[0] / 1000, PSTUMP = rate[1], RSTUMP = rate[2] / 100;
    GroupValue* g = nullptr;
    // Trees cut in other years and dead trees count in neither group.
    if (t.STAT == kCut && t.YRCUT == p.st.year)
      g = &cut;
    else if (Standing(t))
      g = &residual;
    else
      continue;
    const float r = VOL(p, 5);
    g->resCuft += r;
    g->resValue += r * RSTUMP;
    // Sawlogs need class 20 as well as size. Other large trees can still be pulpwood, except class
    // 40, which yields residue alone.
    if (p.sp.SAWDBH.at(t.GRP - 1) <= t.DBH && t.CLAS == 20) {
      const float b = VOL(p, 2);
      g->sawBdft += b;
      g->sawValue += b * SSTUMP;
      const float m = VOL(p, 1);
      // Capped so that the pulpwood left over, m - s, cannot go negative: 12 against 10 leaves 0.
      const float s = std::min(VOL(p, 3), m);
      g->pulpCuft += m - s;
      g->pulpValue += (m - s) / kCuftPerCord * PSTUMP;
    } else if (p.sp.PULPDBH.at(t.GRP - 1) <= t.DBH && t.CLAS != 40) {
      const float m = VOL(p, 1);
      g->pulpCuft += m;
      g->pulpValue += m / kCuftPerCord * PSTUMP;
    }
  }
  const float income = cut.Total();
  // Done before the income test, so it also happens when nothing was cut.
  RemoveSaleIncome(e, p.st.year);
  if (income <= 0.01f) {
    p.Report("0No $ Value Removed At This Time.");
  } else {
    p.Report("0Income from sale of cut trees in" + I(p.st.year, 5) + " is $" + F(income, 8, 2) +
             " per acre.");
    ValueLines(p, cut);
    const std::string refused = AddSaleIncome(e, income, p.st.year);
    if (!refused.empty()) p.Report("0" + refused);
  }
  p.Report("0Value of residual stand (all live trees) is $" + F(residual.Total(), 8, 2) + " per acre.");
  ValueLines(p, residual);
}

}  // namespace vando
