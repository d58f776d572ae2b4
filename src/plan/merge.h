// vando merge: the shard databases of one plan's run made into the one
// database a single machine would have written.
//
// - The inputs together must hold exactly the shards 1/N..N/N of one plan
//   (one plan digest and text, one program version, one set of run
//   options, one set of input digests), each finished and holding all its
//   stands with the rows each recorded; a database may hold several of
//   them. A stand found in two shards, a shard given twice, a shard
//   missing, not finished, short of stands or with rows changed since, a
//   run of another plan: each is refused, nothing is written.
// - The plan is read again (where the shards recorded it, or from --plan):
//   its text and inputs must be those the shards recorded, and its stands
//   as they are now exactly the shards' stands, each with the digest of the
//   tree list it was projected from.
// - OUT gets one runs row for the whole plan: shard "" as a single-machine
//   run has it, so `vando run PLAN --database OUT` finds every stand done.
//   Its started is the earliest shard's, its finished the latest shard's.
// - Every other row of every shard is copied with its run_id mapped, the
//   stands in stand-key order, each stand's rows in their own order: OUT
//   equals a single-machine run row for row but for runs.started,
//   runs.finished and stands.seconds.
// - OUT may be new or empty, or hold this plan's whole run: that run is
//   replaced, so the same merge again leaves the same rows (a requeued merge
//   job does no harm). OUT holding any other run is refused.
// - The tract's tables (tract_summary, tract_performance) are made afresh
//   from the merged stands, as the whole plan's run would make them.
// - All in one transaction: OUT is either merged whole or left as it was.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace vando {

// Exit statuses of vando merge: merged; a failure while reading or writing
// a database; refused: the command line, or inputs or OUT that are not the
// shards of one run (a file that is not a results database among them).
constexpr int kMergeOk = 0, kMergeFailed = 1, kMergeRefused = 2;

// Merges `inputs` into `out`, saying what it merged on `log` and why it
// refused on `err`; returns the exit status. `planFile`: the plan, when it
// is no longer where the shards recorded it (empty: there); set-up files
// its folder lacks come from `data`, as for vando run.
int MergeShards(const std::string& out, const std::vector<std::string>& inputs,
                const std::string& planFile, const std::filesystem::path& data, std::ostream& log,
                std::ostream& err);

// `vando merge` with the words after "merge": OUT IN... [--plan FILE], or --help.
int MergeCommand(const std::vector<std::string>& args, const std::filesystem::path& data,
                 std::ostream& out, std::ostream& err);

}  // namespace vando
