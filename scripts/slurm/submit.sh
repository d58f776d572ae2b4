#!/usr/bin/env bash
# Submits a plan to a Slurm cluster: its shards as one job array, and the
# merge of their databases as a job that runs when every shard succeeded.
#
#   scripts/slurm/submit.sh [-n SHARDS] [-c CPUS] [-o OUTDIR] [-r RESULT]
#                           [-b VANDO] PLAN.toml [SBATCH_OPTION...]
#
#   -n  shards, the tasks of the array (default 4)
#   -c  CPUs of each task, the jobs of its vando run (default 1)
#   -o  folder of the shard databases and the logs (default PLAN-shards
#       beside the plan); it must be seen by every node
#   -r  the merged database (default OUTDIR/results.sqlite)
#   -b  the program (default: vando on the PATH)
# Further options go to sbatch for both jobs (--partition=..., --time=...).
# Prints the two job ids; a failed shard cancels the merge.
set -u
here=$(cd "$(dirname "$0")" && pwd)
shards=4 cpus=1 out="" result="" vando=""
usage() { sed -n '5,14p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while getopts "n:c:o:r:b:" opt; do
  case $opt in
    n) shards=$OPTARG ;; c) cpus=$OPTARG ;; o) out=$OPTARG ;; r) result=$OPTARG ;;
    b) vando=$OPTARG ;; *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage
plan=$1; shift
for v in "$shards" "$cpus"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "submit: $v is not a count of 1 or more" >&2; exit 2; }
done
[ -f "$plan" ] || { echo "submit: the plan $plan is not found" >&2; exit 2; }
[ -n "$vando" ] || vando=$(command -v vando) || { echo "submit: vando is not on the PATH; name it with -b" >&2; exit 2; }
[ -x "$vando" ] || { echo "submit: $vando is not a program" >&2; exit 2; }
plan=$(realpath "$plan") vando=$(realpath "$vando")
[ -n "$out" ] || out=${plan%.*}-shards
mkdir -p "$out/logs" || exit 2
out=$(realpath "$out")
[ -n "$result" ] || result=$out/results.sqlite
result=$(realpath -m "$result")

array=$(sbatch --parsable --array="1-$shards" --cpus-per-task="$cpus" --chdir="$out" \
  --output="$out/logs/shard-%a.out" "$@" "$here/shard.sbatch" "$vando" "$plan" "$out" "$shards") || exit 1
array=${array%%;*}
merge=$(sbatch --parsable --dependency="afterok:$array" --kill-on-invalid-dep=yes \
  --chdir="$out" --output="$out/logs/merge.out" "$@" \
  "$here/merge.sbatch" "$vando" "$out" "$shards" "$result") || { scancel "$array"; exit 1; }
merge=${merge%%;*}
echo "shards: job $array, array 1-$shards, logs in $out/logs"
echo "merge:  job $merge into $result"
