#!/usr/bin/env bash
# Submits a plan to a Slurm cluster: its shards as one job array, and the
# merge of their databases as a job that runs when every shard succeeded.
#
#   scripts/slurm/submit.sh [-n SHARDS] [-c CPUS] [-o OUTDIR] [-r RESULT]
#                           [-b VANDO] [-w SECS] PLAN.toml [SBATCH_OPTION...]
#
#   -n  shards, the tasks of the array (default 4)
#   -c  CPUs of each task, the jobs of its vando run (default 1)
#   -o  folder of the shard databases and the logs (default PLAN-shards
#       beside the plan); it must be seen by every node
#   -r  the merged database (default OUTDIR/results.sqlite)
#   -b  the program (default: vando on the PATH)
#   -w  seconds to watch the shard tasks start (default 30; 0 not at all)
# Further options go to sbatch for both jobs (--partition=..., --time=...).
# Prints the two job ids; a failed shard cancels the merge. Ends 1, the
# jobs cancelled, when a job cannot be submitted or a shard task cannot
# start (its log cannot be written, a node fails it) while watched.
set -u
here=$(cd "$(dirname "$0")" && pwd)
shards=4 cpus=1 out="" result="" vando="" watch=30
usage() { sed -n '5,18p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while getopts "n:c:o:r:b:w:" opt; do
  case $opt in
    n) shards=$OPTARG ;; c) cpus=$OPTARG ;; o) out=$OPTARG ;; r) result=$OPTARG ;;
    b) vando=$OPTARG ;; w) watch=$OPTARG ;; *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage
plan=$1; shift
for v in "$shards" "$cpus"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "submit: $v is not a count of 1 or more" >&2; exit 2; }
done
[[ $watch =~ ^[0-9]+$ ]] || { echo "submit: -w $watch is not a number of seconds" >&2; exit 2; }
[ -f "$plan" ] || { echo "submit: the plan $plan is not found" >&2; exit 2; }
[ -n "$vando" ] || vando=$(command -v vando) || { echo "submit: vando is not on the PATH; name it with -b" >&2; exit 2; }
[ -x "$vando" ] || { echo "submit: $vando is not a program" >&2; exit 2; }
plan=$(realpath "$plan") vando=$(realpath "$vando")
[ -n "$out" ] || out=${plan%.*}-shards
mkdir -p "$out/logs" || exit 2
out=$(realpath "$out")
[ -n "$result" ] || result=$out/results.sqlite
result=$(realpath -m "$result")
# sbatch reads --output as a pattern: %j, %x, %u... in a folder's name would
# send the logs to a folder that does not exist (the tasks could not start),
# and a backslash turns the pattern off, %a with it.
case $out in
  *\\*) echo "submit: the folder $out holds a backslash, which Slurm's log names cannot hold; name another with -o" >&2
        exit 2 ;;
esac
logs=${out//%/%%}/logs

array=$(sbatch --parsable --array="1-$shards" --cpus-per-task="$cpus" --chdir="$out" \
  --output="$logs/shard-%a.out" "$@" "$here/shard.sbatch" "$vando" "$plan" "$out" "$shards") || exit 1
array=${array%%;*}
[[ $array =~ ^[0-9]+$ ]] || { echo "submit: sbatch gave no job id ($array)" >&2; exit 1; }
merge=$(sbatch --parsable --dependency="afterok:$array" --kill-on-invalid-dep=yes \
  --chdir="$out" --output="$logs/merge.out" "$@" \
  "$here/merge.sbatch" "$vando" "$out" "$shards" "$result") || { scancel "$array"; exit 1; }
merge=${merge%%;*}
echo "shards: job $array, array 1-$shards, logs in $out/logs"
echo "merge:  job $merge into $result"

# Watch the tasks start: one that Slurm could not start (its log not
# written, a node failed) would otherwise only cancel the merge, in silence.
# A task that has started writes its log; one still pending when the watch
# ends is left to the queue.
[ "$watch" -gt 0 ] || exit 0
end=$((SECONDS + watch))
while :; do
  pending=0 broken=""
  while read -r task state reason; do
    case $state in
      PENDING|CONFIGURING|REQUEUED*) pending=1 ;;
      BOOT_FAIL|NODE_FAIL) broken+=" $task ($state)" ;;
      RUNNING|COMPLETING) [ -e "$out/logs/shard-$task.out" ] || pending=1 ;;  # its log not yet seen
      *) if [ "$reason" = JobLaunchFailure ]; then broken+=" $task (it could not be launched)"
         elif [ ! -e "$out/logs/shard-$task.out" ]; then broken+=" $task (it ended without its log)"
         fi ;;
    esac
  done < <(scontrol -o show job "$array" 2>/dev/null |
           sed -n -E 's/.*ArrayTaskId=([^ ]+) .*JobState=([A-Z_]+) Reason=([^ ]+).*/\1 \2 \3/p')
  if [ -n "$broken" ]; then
    echo "submit: shard task(s)$broken could not start (see $out/logs and scontrol show job $array);" \
         "the jobs are cancelled" >&2
    scancel "$array" "$merge" 2>/dev/null
    exit 1
  fi
  [ $pending = 1 ] || break
  if [ $SECONDS -ge $end ]; then
    echo "shard tasks not all started after $watch s; the queue has them"
    break
  fi
  sleep 1
done
