// `vando run PLAN.toml [--jobs N] [--shard K/N] [--database FILE] [--restart]`.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "plan/database.h"
#include "plan/plan.h"

namespace vando {

struct RunArgs {
  std::string plan;
  int jobs = 0;              // 0: the CPUs the process may run on
  int shard = 0, shards = 0;  // K and N of --shard K/N; 0 when not given
  std::string database;      // overrides the plan's
  bool restart = false;      // a run whose inputs changed begins again
};

// The stand at this place of the sorted stand list belongs to shard K of N
// when its index modulo N is K - 1 (indices from 0): shards of equal size
// whatever the order of sizes in the list.
inline bool InShard(int index, int shard, int shards) {
  return shards == 0 || index % shards == shard - 1;
}
// "K/N" with 1 <= K <= N, in digits.
bool ParseShard(std::string_view s, int& k, int& n);

// The digests of what the figures of these stands of the plan depend on
// besides the plan text: RUNOPT.DEF, ECON.DEF, the species table and each
// stand's tree list as it is now.
RunInputs InputsOf(const Plan& plan, const std::vector<const PlanStand*>& stands);

// Arguments after "run"; -1 to go on, else the exit status (--help on out,
// a message on err).
int ParseRunArgs(int argc, const char* const* argv, RunArgs& a, std::ostream& out,
                 std::ostream& err);
// Projects the plan's stands into its database: 0 all ok, 1 a stand failed
// (or the database, a chart, a printer or CSV copy could not be written),
// 2 the plan is wrong, the database is not the run's to write or its inputs
// changed; 128 + the signal for a run stopped by SIGINT or SIGTERM.
// `progress`: the status line is shown on `err`.
int RunPlan(const RunArgs& a, const std::filesystem::path& data, std::ostream& out,
            std::ostream& err, bool progress, const std::string& version);

}  // namespace vando
