// One stand of a plan projected over and over, the plan's first stand: the
// loop the plan benchmarks share.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>

#include "plan/plan.h"
#include "plan/stand_job.h"

namespace vando {

inline void ProjectFirstStand(benchmark::State& state, const std::filesystem::path& planFile) {
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  if (auto e = ReadPlan(planFile, plan, sp, dev, "")) {
    state.SkipWithError(e->What().c_str());
    return;
  }
  for (auto _ : state) {
    StandRows r = ProjectPlanStand(plan, sp, dev, plan.stands.front());
    if (!r.ok) {
      state.SkipWithError(r.message.c_str());
      break;
    }
    benchmark::DoNotOptimize(r.tables.size());
  }
}

}  // namespace vando
