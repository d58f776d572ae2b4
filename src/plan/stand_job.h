// One stand of a plan, projected through the dialogue's own code: the plan
// answers the questions the dialogue would ask a person.
#pragma once

#include "plan/database.h"
#include "plan/plan.h"

namespace vando {

// Projects the stand in a program state of its own; `sp` and `dev` (the
// species table read once) are only read. A stand that fails keeps no rows
// and says why. `outputsOnly`: for a stand recorded before whose charts or
// printer copy are not in place, the projection again to write those alone.
StandRows ProjectPlanStand(const Plan& plan, const SpeciesTable& sp, const Devices& dev,
                           const PlanStand& stand, bool outputsOnly = false);
// The tree list the stand is projected from, as text (the file's bytes,
// the import's text): empty, or why it cannot be read.
std::string StandInput(const PlanStand& stand, std::string& text);
// The digest a run records of what the stand is projected from (`text`, its
// StandInput): a cruise's stand takes its acres, groups and guide from
// stands_csv too, which no other digest of the run covers.
std::string StandDigest(const PlanStand& stand, const std::string& text);
// Whether the stand's charts folder is in place, drawn whole by a run.
bool ChartsInPlace(const Plan& plan, const PlanStand& stand);
// Whether the stand's printer copy is in place.
bool PrinterCopyInPlace(const Plan& plan, const PlanStand& stand);

}  // namespace vando
