// The runs of the folder's plans, for the routes of runs.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace vando {

struct Plan;

// Why a run of `plan` that began at `started` (seconds since the epoch)
// no longer shows it: another set of stands, or an input (the plan, a
// stand's file, the species table, RUNOPT.DEF, ECON.DEF) changed after
// it began. Empty when the run is current.
std::string StaleBecause(const Plan& plan, const std::filesystem::path& planFile,
                         const std::set<std::string>& keysRun, long long started);

}  // namespace vando
