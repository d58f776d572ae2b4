// One stand of a plan, projected through the dialogue's own code: the plan
// answers the questions the dialogue would ask a person.
#pragma once

#include "plan/database.h"
#include "plan/plan.h"

namespace vando {

// Projects the stand in a program state of its own; `sp` and `dev` (the
// species table read once) are only read. A stand that fails keeps no rows
// and says why.
StandRows ProjectPlanStand(const Plan& plan, const SpeciesTable& sp, const Devices& dev,
                           const PlanStand& stand);

}  // namespace vando
