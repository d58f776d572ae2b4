#!/bin/bash
# One shard of a plan as one task of a Slurm job array: task K of N projects
# the K-th of N shards of the plan's stands into OUTDIR/shard-K.sqlite.
#
#   sbatch --array=1-N shard.sbatch VANDO PLAN.toml OUTDIR [N]
#
# (scripts/slurm/submit.sh submits it with the merge.) N defaults to the
# array's task count; name it to run some tasks again, as in
# sbatch --array=3 shard.sbatch VANDO PLAN.toml OUTDIR 16, which resumes
# shard 3/16: the stands it recorded are not projected again. The nodes
# need the sqlite3 command-line program (see below).
#SBATCH --job-name=vando-shard
#SBATCH --cpus-per-task=1
set -u
vando=$1 plan=$2 out=$3 n=${4:-$SLURM_ARRAY_TASK_COUNT}
k=$SLURM_ARRAY_TASK_ID db=$out/shard-$k.sqlite
"$vando" run "$plan" --shard "$k/$n" --jobs "${SLURM_CPUS_PER_TASK:-1}" --database "$db"
status=$?
# 1 is either stands that failed, recorded in the shard as a single-machine
# run records them (the merge may go on), or a database that could not be
# written (the task must fail, so that the merge is cancelled). Only the
# database tells them apart: its run of this shard finished, every stand
# recorded. 2, the plan refused, fails the task too.
if [ $status = 1 ]; then
  done=$(sqlite3 -readonly "$db" "SELECT count(*) FROM runs WHERE shard = '$k/$n' AND finished IS NOT NULL
    AND stands_total = (SELECT count(*) FROM stands s WHERE s.run_id = runs.run_id)" 2>&1)
  if [ "$done" = 1 ]; then
    echo "vando-shard $k/$n: some stands failed; the stands table names them."
    exit 0
  fi
  echo "vando-shard $k/$n: $db does not hold the shard's finished run (${done:-no answer}); the task fails." >&2
  exit 1
fi
exit $status
