#include "import/expand.h"

#include <algorithm>
#include <cmath>

#include "import/import_fields.h"
#include "stand/species_file.h"
#include "text/format.h"

namespace vando::importing {
namespace {

// Records of one species, status and class within DBH classes `inches` wide
// and centred on multiples of the width: one record each, with the
// quadratic mean DBH so that basal area is kept.
std::vector<Record> MergeInClasses(const std::vector<Record>& in, int inches) {
  struct Sum {
    Record r;
    double baSum = 0, crSum = 0;
  };
  std::map<std::tuple<int, int, int, long long>, Sum> classes;
  for (const Record& r : in) {
    const long long cls = static_cast<long long>(std::floor((r.dbh + inches / 2.0) / inches));
    Sum& s = classes[{r.keld, r.stat, r.clas, cls}];
    if (s.r.tpa == 0 && s.r.line == 0) {
      s.r = r;
      s.r.tpa = 0;
      s.r.crTrees = 0;
    }
    s.r.line = std::min(s.r.line, r.line);
    s.r.tpa += r.tpa;
    s.baSum += r.tpa * r.dbh * r.dbh;
    if (r.cr > 0) {
      s.crSum += r.cr * r.crTrees;
      s.r.crTrees += r.crTrees;
    }
  }
  std::vector<Record> out;
  for (auto& [key, s] : classes) {
    Record r = s.r;
    r.dbh = std::sqrt(s.baSum / r.tpa);
    r.cr = r.crTrees > 0 ? s.crSum / r.crTrees : 0;
    out.push_back(r);
  }
  return out;
}

bool RecordOrder(const Record& a, const Record& b) {
  return std::tie(a.keld, a.stat, a.clas, a.dbh, a.cr) <
         std::tie(b.keld, b.stat, b.clas, b.dbh, b.cr);
}

}  // namespace

double Design::PerTree(double dbh) const {
  if (perAcre) return 1;
  // The break as written: its float is off by some millionths either way,
  // far less than a tenth of an inch.
  if (smallAcres && dbh < static_cast<double>(breakDbh) - 1e-4) return 1 / static_cast<double>(*smallAcres);
  if (baf) return static_cast<double>(*baf) / (kBAFactor * dbh * dbh);
  return 1 / static_cast<double>(*acres);
}

std::string Design::Said() const {
  if (perAcre) return "counts per acre";
  const std::string large = baf ? "BAF " + Shortest(*baf) : "plots of " + Shortest(*acres) + " acre";
  if (!smallAcres) return large;
  return large + " from " + Shown(breakDbh, 1) + " inches, plots of " + Shortest(*smallAcres) +
         " acre below";
}

Combined Expand(const std::vector<TreeLine>& lines, const Design& design, long long plots) {
  Combined combined;
  for (const TreeLine& tl : lines) {
    const double dbh = tl.dbh10 / 10.0;
    const double tpa = tl.hasTpa ? tl.tpa : tl.count * design.PerTree(dbh) / plots;
    Record& r = combined[{tl.keld, tl.dbh10, tl.cr10, tl.stat, tl.clas}];
    if (r.line == 0) {
      r = Record{tl.keld, tl.stat, tl.clas, dbh, tl.cr10 / 10.0, 0, 0, tl.line};
    }
    r.tpa += tpa;
    if (tl.cr10 > 0) r.crTrees += tpa;
  }
  return combined;
}

std::vector<Record> FitRecords(const Combined& combined, int& inches) {
  std::vector<Record> all;
  for (const auto& [key, r] : combined) all.push_back(r);
  std::vector<Record> recs = all;
  inches = 0;
  for (int w : {1, 2}) {
    if (static_cast<int>(recs.size()) <= kMaxTrees) break;
    recs = MergeInClasses(all, w);
    inches = w;
  }
  std::sort(recs.begin(), recs.end(), RecordOrder);
  return recs;
}

// Written to a tenth with running totals kept, the standing trees apart
// from the others: each record's trees per acre are rounded so that the
// sum so far stays the exact sum, and a merged DBH is rounded the way
// that keeps the basal area so far. Largest trees first, so that the
// last and finest steps even out what is left.
void WriteRecords(const std::vector<Record>& recs, const SpeciesTable& sp, TreeList& t) {
  std::vector<std::size_t> order(recs.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return recs[a].dbh != recs[b].dbh ? recs[a].dbh > recs[b].dbh : a < b;
  });
  struct Running {
    double tpa = 0, ba = 0, writtenBa = 0;
    long long written10 = 0;
  } running[2];
  t.NUMTRS = static_cast<int>(recs.size());
  for (std::size_t k : order) {
    const Record& r = recs[k];
    Running& u = running[Standing(r.stat) ? 1 : 0];
    u.tpa += r.tpa;
    const long long tpa10 = std::max<long long>(1, Tenths(u.tpa) - u.written10);
    u.written10 += tpa10;
    const double tpaW = tpa10 / 10.0;
    u.ba += r.tpa * r.dbh * r.dbh;
    const double lo = std::floor(r.dbh * 10 + 1e-6) / 10, hi = std::ceil(r.dbh * 10 - 1e-6) / 10;
    const double dbhW = std::fabs(u.writtenBa + tpaW * lo * lo - u.ba) <=
                                std::fabs(u.writtenBa + tpaW * hi * hi - u.ba)
                            ? lo
                            : hi;
    u.writtenBa += tpaW * dbhW * dbhW;
    TreeRecord& rec = t.row[k];
    rec = TreeRecord{};
    rec.SEQ = static_cast<int>(k) + 1;
    rec.KELD = r.keld;
    rec.GRP = GroupOfKeld(sp, r.keld);
    rec.DBH = static_cast<float>(std::max(dbhW, 0.1));
    rec.CR = static_cast<float>(Tenths(r.cr) / 10.0);
    rec.TPA = static_cast<float>(tpaW);
    rec.STAT = r.stat;
    rec.CLAS = r.clas;
  }
}

}  // namespace vando::importing
