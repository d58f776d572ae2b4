#include "plan/stocking_target.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>

#include "manage/manage.h"
#include "stocking/stocking.h"

namespace vando {
namespace {

// Residual basal area less the level's on its ray after thinning to `ba`;
// false when the copy's dialogue did not take the answers.
bool Gap(const Program& p, std::vector<std::string> answers, std::size_t baAnswer, float ba,
         const StockingLevel& level, float& gap, float& residual) {
  answers.at(baAnswer) = TypedBasalArea(ba);
  const std::unique_ptr<TrialCut> c = TryThinning(p, answers);
  if (!c->taken) return false;
  float levelBA = 0;
  if (!LevelOfStand(c->p, level, levelBA, residual)) {
    gap = -1;  // nothing left standing lies below any level
    residual = 0;
    return true;
  }
  gap = residual - levelBA;
  return true;
}

}  // namespace

std::unique_ptr<TrialCut> TryThinning(const Program& p, const std::vector<std::string>& answers) {
  auto c = std::make_unique<TrialCut>();
  std::string keys;
  for (const std::string& a : answers) keys += a + "\n";
  c->keys.str(keys);
  c->con.SetKeyboardIsFile(true);
  c->con.SetPausesWait(false);
  // The whole state; the outputs (CSV rows, ECON.DEF, charts) stay off, so
  // that a trial writes nothing anywhere.
  c->p.CopyStateFrom(p);
  c->p.marks.graphicsAsked = true;
  c->p.st.log = ManagementLog();
  try {
    ManagementMenu(c->p);
    c->taken = true;
  } catch (const ProgramExit&) {
  }
  return c;
}

bool LevelOfStand(const Program& p, const StockingLevel& level, float& levelBA, float& BA) {
  const StandingSums s = StandingTotals(p.trees);
  BA = s.ba;
  const float qmd = QuadraticMeanDiameter(s.tpa, s.ba);
  if (qmd <= 0) return false;
  const StockingGuide& g = Guide(StandGuide(p));
  levelBA = level.bLine ? LineOnRay(g, false, qmd).BA : level.percent / 100 * LineOnRay(g, true, qmd).BA;
  return true;
}

std::string TypedBasalArea(float ba) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::round(ba * 1000) / 1000,
                               std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

float LevelTolerance(float levelBA) { return std::max(1.0f, 0.02f * levelBA); }

std::optional<float> StockingTarget(const Program& p, const std::vector<std::string>& answers,
                                    std::size_t baAnswer, const StockingLevel& level,
                                    std::string& why, std::string* missed) {
  // Already at or below the level: the thinning leaves the stand as it is.
  float levelBA = 0, hi = 0;
  if (!LevelOfStand(p, level, levelBA, hi) || hi - levelBA <= 0.1f) return hi;
  float gap = 0, residual = 0;
  float lo = 0;
  if (!Gap(p, answers, baAnswer, lo, level, gap, residual)) {
    why = "the thinning's answers were not taken";
    return std::nullopt;
  }
  if (gap > 0.1f) {
    why = "the most this thinning can cut leaves " + TypedBasalArea(residual) +
          " sq ft, above the stocking level";
    return std::nullopt;
  }
  // Thinning to a lower basal area lowers the residual stand's stocking:
  // halve the interval where the gap changes sign. Whole records cut near
  // the target make the residual jump by a little, so the closest answer
  // seen is kept.
  // A thinning that leaves nothing standing is no candidate for the closest.
  float best = lo, bestGap = residual > 0 ? gap : 1e9f, bestResidual = residual;
  for (int i = 0; i < 60 && hi - lo > 0.0005f; ++i) {
    const float mid = std::round((lo + hi) / 2 * 1000) / 1000;
    if (!Gap(p, answers, baAnswer, mid, level, gap, residual)) break;
    if (std::fabs(gap) < std::fabs(bestGap)) best = mid, bestGap = gap, bestResidual = residual;
    if (std::fabs(gap) <= 0.05f) break;
    (gap > 0 ? hi : lo) = mid;
  }
  if (std::fabs(bestGap) <= 0.1f) return best;
  // Whole records cut near the level may leave no residual within 0.1 sq
  // ft: the closest is taken when it lies within the tolerance.
  const float levelAt = bestResidual - bestGap;
  const std::string closest = "the closest thinning leaves " + TypedBasalArea(bestResidual) +
                              " sq ft, " + TypedBasalArea(std::fabs(bestGap)) +
                              " sq ft from the level's " + TypedBasalArea(levelAt) + " sq ft";
  if (std::fabs(bestGap) <= LevelTolerance(levelAt)) {
    if (missed) *missed = "no residual lies within 0.1 sq ft of the stocking level: " + closest;
    return best;
  }
  why = "no residual basal area leaves the stand within " + TypedBasalArea(LevelTolerance(levelAt)) +
        " sq ft (1 sq ft or 2 % of the level's basal area) of the stocking level: " + closest;
  // A record is cut in part by splitting it: a full list can only cut whole records.
  if (p.trees.NUMTRS >= kMaxTrees)
    why += "; the tree list holds " + std::to_string(kMaxTrees) + " records, so only whole records are cut";
  return std::nullopt;
}

}  // namespace vando
