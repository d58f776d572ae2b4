#!/bin/bash
# The merge of a plan's N shard databases, OUTDIR/shard-1.sqlite to
# shard-N.sqlite, into RESULT: a job that depends on the shards' array.
#
#   sbatch --dependency=afterok:ARRAY_JOB merge.sbatch VANDO OUTDIR N RESULT
#SBATCH --job-name=vando-merge
#SBATCH --cpus-per-task=1
set -u
vando=$1 out=$2 n=$3 result=$4
shards=()
for ((k = 1; k <= n; k++)); do shards+=("$out/shard-$k.sqlite"); done
exec "$vando" merge "$result" "${shards[@]}"
