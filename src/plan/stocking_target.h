// A plan's thinning to a stocking level: the residual basal area that leaves
// the stand at a percent of the A-line (or on the B-line) on the ray of its
// own residual quadratic mean diameter, found by running the same thinning
// on copies of the stand.
#pragma once

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "stand/records.h"

namespace vando {

struct StockingLevel {
  float percent = 0;   // of the A-line, when not the B-line
  bool bLine = false;  // the B-line on the residual ray
};

// `answers` are the management menu's answers of the thinning (its letter
// first); answers[baAnswer] is replaced by each candidate basal area. The
// residual basal area to answer, to 0.1 sq ft of the level; when whole
// records leave none that close, the closest within LevelTolerance (and
// `missed` says by how much); else nothing, and `why`.
std::optional<float> StockingTarget(const Program& p, const std::vector<std::string>& answers,
                                    std::size_t baAnswer, const StockingLevel& level,
                                    std::string& why, std::string* missed = nullptr);
// How far from a level of `levelBA` sq ft a residual may lie when none lies
// within 0.1 sq ft: 1 sq ft or 2 % of the level, whichever is larger.
float LevelTolerance(float levelBA);

// A thinning tried on a copy of a program: its whole state (the console and
// the outputs not), the management log emptied so that the entry always has
// room.
struct TrialCut {
  std::istringstream keys;
  std::ostringstream screen;
  Console con{keys, screen, false};
  Program p{con};
  bool taken = false;  // the dialogue took every answer
};
// `answers` (the menu's letter first) given to the management menu of a
// copy of `p`.
std::unique_ptr<TrialCut> TryThinning(const Program& p, const std::vector<std::string>& answers);

// The level's basal area on the ray of the standing trees of `p`, and their
// basal area; false without standing trees.
bool LevelOfStand(const Program& p, const StockingLevel& level, float& levelBA, float& BA);

// A basal area as the answer is typed: three decimals at most.
std::string TypedBasalArea(float ba);

}  // namespace vando
