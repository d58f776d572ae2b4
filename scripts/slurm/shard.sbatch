#!/bin/bash
# One shard of a plan as one task of a Slurm job array: task K of N projects
# the K-th of N shards of the plan's stands into OUTDIR/shard-K.sqlite.
#
#   sbatch --array=1-N shard.sbatch VANDO PLAN.toml OUTDIR [N]
#
# (scripts/slurm/submit.sh submits it with the merge.) N defaults to the
# array's task count; name it to run some tasks again, as in
# sbatch --array=3 shard.sbatch VANDO PLAN.toml OUTDIR 16, which resumes
# shard 3/16: the stands it recorded are not projected again.
#SBATCH --job-name=vando-shard
#SBATCH --cpus-per-task=1
set -u
vando=$1 plan=$2 out=$3 n=${4:-$SLURM_ARRAY_TASK_COUNT}
k=$SLURM_ARRAY_TASK_ID
"$vando" run "$plan" --shard "$k/$n" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --database "$out/shard-$k.sqlite"
status=$?
# 1: stands that failed are recorded as failed in the shard, as a
# single-machine run records them, so the merge may go on (should 1 mean a
# database that could not be written, the shard's run is not finished and
# the merge refuses it); 2, the plan refused, stops the merge.
if [ $status = 1 ]; then
  echo "vando-shard $k/$n: some stands failed; the stands table names them."
  exit 0
fi
exit $status
