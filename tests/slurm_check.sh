#!/usr/bin/env bash
# A plan on a one-node Slurm cluster that the test starts itself
# (tests/slurm_cluster.sh): scripts/slurm/submit.sh submits four shards of
# the plan as a job array and the merge as a job that depends on it. The
# files the tasks wrote are checked, not only their states (a task can be
# reported COMPLETED with exit 0 when it did nothing), and the merged
# database equals a single-machine run, the plan's folder named with the
# characters of Slurm's log name patterns; each shard writes its own CSV
# copies. A plan that every shard refuses cancels the merge; a shard that
# cannot start fails the submission.
#   tests/slurm_check.sh [BUILD_DIR [SOURCE_DIR]]   (default: build/ of this tree)
set -u
src=$(cd "${2:-$(dirname "$0")/..}" && pwd) || exit 1
build=$(cd "${1:-$src/build}" && pwd) || exit 1
bin=$build/vando
[ -x "$bin" ] || { echo "FAILED: $bin is not built (./test.sh builds it)"; exit 1; }
PATH=$PATH:/usr/sbin:/sbin
for tool in munged slurmctld slurmd sbatch scontrol sinfo squeue scancel sqlite3 python3; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
. "$src/tests/check_helpers.sh"
. "$src/tests/slurm_cluster.sh"
. "$src/tests/results_db.sh"
cluster=$(mktemp -d)
trap 'cluster_stop; rm -rf "$work" "$cluster"' EXIT
# The states of a job's tasks, one a line ("COMPLETED 0:0").
states() {
  scontrol -o show job "$1" | sed -E 's/.*JobState=([A-Z_]+).* ExitCode=([0-9:]+).*/\1 \2/'
}
# sbatch reads %j, %x, %u and %% in --output as patterns: a folder named
# so once sent every log to a folder that did not exist.
p=$work/100%x%j%u%%
show_logs() {
  tail -n 20 "$cluster"/log/* "$p"/shards/logs/* 2>/dev/null
}

plan_folder "$p" "$src"
cd "$p" || exit 1
printf '\n[output]\ncsv = "csv"\n' >> plan.toml
"$bin" run plan.toml --database whole.sqlite > whole.out 2>&1
check "the single-machine run ends 1 (BADREC.DAT fails)" test $? = 1
# The data rows of one CSV file, or of several, in one order.
csv_rows() { tail -q -n +2 "$@" | LC_ALL=C sort; }

started=$SECONDS
if ! cluster_start "$cluster"; then
  echo "FAILED: the cluster did not start"
  show_logs
  exit 1
fi
echo "cluster up in $((SECONDS - started)) s"

bash "$src/scripts/slurm/submit.sh" -n 4 -b "$bin" -o shards plan.toml > submit.out 2>&1
check "submit ends 0" test $? = 0
array=$(sed -n 's/^shards: job \([0-9]*\),.*/\1/p' submit.out)
merge=$(sed -n 's/^merge:  job \([0-9]*\) .*/\1/p' submit.out)
check "submit names both jobs" test -n "$array" -a -n "$merge"
if [ -n "$merge" ] && ! cluster_wait "$merge" 120; then
  echo "FAILED: the jobs did not end within 120 s"
  squeue
fi
echo "shards and merge done in $((SECONDS - started)) s"

check "four shard tasks, each COMPLETED 0:0" \
  test "$(states "$array" | grep -c -x 'COMPLETED 0:0')" = 4
check "the merge COMPLETED 0:0" test "$(states "$merge")" = "COMPLETED 0:0"
total=0
for k in 1 2 3 4; do
  db=shards/shard-$k.sqlite
  check "task $k wrote its database" test -s "$db"
  check "task $k ran shard $k/4 to its end" \
    test "$(sqlite3 "$db" "SELECT shard FROM runs WHERE finished IS NOT NULL")" = "$k/4"
  check "task $k wrote its log" test -e shards/logs/shard-$k.out
  n=$(rows_of "$db" stands 2>/dev/null)
  total=$((total + ${n:-0}))
done
check "the shards hold the seven stands between them" test "$total" = 7
# A shard whose stand failed succeeds: the failure is in its rows.
check "task 1 says a stand failed" grep -q "some stands failed" shards/logs/shard-1.out
check "the merge said what it merged" grep -q "7 stand(s), 1 failed" shards/logs/merge.out
check "the merged database equals the single-machine run" \
  diff <(db_rows whole.sqlite) <(db_rows shards/results.sqlite)
# One csv folder for all shards: each shard's copies in a folder of its
# own, which between them hold the single-machine run's rows.
for k in 1 2 3 4; do
  check "shard $k wrote its CSV copies apart" test -s csv/shard-$k-of-4/SUMMARY.CSV
done
check "the shards' CSV copies hold every stand's rows" \
  diff <(csv_rows csv/SUMMARY.CSV) <(csv_rows csv/shard-*-of-4/SUMMARY.CSV)
check "the shards left the whole run's copies alone" \
  test "$(sqlite3 whole.sqlite "SELECT count(*) FROM summary")" = "$(csv_rows csv/SUMMARY.CSV | wc -l)"

# A plan that every shard refuses (exit 2): the merge is cancelled, not left
# waiting.
echo 'wrong = 1' >> plan.toml
bash "$src/scripts/slurm/submit.sh" -n 2 -b "$bin" -o refused plan.toml > submit2.out 2>&1
merge2=$(sed -n 's/^merge:  job \([0-9]*\) .*/\1/p' submit2.out)
check "the refused plan's jobs are submitted" test -n "$merge2"
[ -n "$merge2" ] && cluster_wait "$merge2" 60
check "its merge is cancelled" test "$(states "$merge2" | cut -d' ' -f1)" = CANCELLED
check "and writes nothing" test ! -e refused/results.sqlite
check "the shards' logs say why" grep -q "wrong" refused/logs/shard-1.out

# A shard whose database cannot be written also ends vando run with 1, as a
# failed stand does; its task must fail and cancel the merge. Shard 2's
# database is a folder here.
sed -i '/^wrong = 1$/d' plan.toml
mkdir -p unwritable/shard-2.sqlite
bash "$src/scripts/slurm/submit.sh" -n 2 -b "$bin" -o unwritable plan.toml > submit3.out 2>&1
array3=$(sed -n 's/^shards: job \([0-9]*\),.*/\1/p' submit3.out)
merge3=$(sed -n 's/^merge:  job \([0-9]*\) .*/\1/p' submit3.out)
check "the unwritable shard's jobs are submitted" test -n "$array3" -a -n "$merge3"
[ -n "$merge3" ] && cluster_wait "$merge3" 60
check "shard 1 (a failed stand, its database whole) still succeeds" \
  test "$(scontrol -o show job "${array3}_1" | sed -E 's/.*JobState=([A-Z_]+).*/\1/')" = COMPLETED
check "shard 2 (its database not written) fails" \
  test "$(scontrol -o show job "${array3}_2" | sed -E 's/.*JobState=([A-Z_]+).*/\1/')" = FAILED
check "and says why" grep -q "does not hold the shard's finished run" unwritable/logs/shard-2.out
check "the merge is cancelled" test "$(states "$merge3" | cut -d' ' -f1)" = CANCELLED
check "and writes nothing" test ! -e unwritable/results.sqlite

# Shard tasks that Slurm cannot start (their error log goes to a folder that
# does not exist): the submission fails and cancels both jobs, where it
# once printed their ids and ended 0.
bash "$src/scripts/slurm/submit.sh" -n 2 -b "$bin" -o nostart plan.toml --error="$work/none/x.err" \
  > submit4.out 2>&1
check "a shard that cannot start fails the submission" test $? = 1
check "and says so" grep -q "could not start" submit4.out
merge4=$(sed -n 's/^merge:  job \([0-9]*\) .*/\1/p' submit4.out)
[ -n "$merge4" ] && cluster_wait "$merge4" 30
check "its merge is cancelled" test "$(states "$merge4" | cut -d' ' -f1)" = CANCELLED
check "and writes nothing" test ! -e nostart/results.sqlite
# A backslash turns Slurm's log name patterns off: refused before submitting.
bash "$src/scripts/slurm/submit.sh" -n 2 -b "$bin" -o 'back\slash' plan.toml > submit5.out 2>&1
check "a folder with a backslash is refused" test $? = 2
check "and named" grep -q "holds a backslash" submit5.out
echo "all done in $((SECONDS - started)) s"
[ $fail = 0 ] || show_logs
exit $fail
