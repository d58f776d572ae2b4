#!/usr/bin/env bash
# vando run: a resume whose inputs changed is refused unless --restart; a
# database of something else, or at a place the plan reads or writes, is
# refused untouched; two runs starting at once on a new database; SIGINT and
# SIGTERM say how to resume; the jobs follow the CPUs the process may use.
#   plan_resume_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$(cd "$1" && pwd)/vando src=$(cd "$2" && pwd)
. "$src/tests/check_helpers.sh"
command -v sqlite3 >/dev/null || { echo "SKIPPED: sqlite3 is missing (scripts/setup.sh installs it)"; exit 77; }
. "$src/tests/plan_helpers.sh"
p=$work/p
sample_plan "$p"
# Every class row written, so that a run lasts long enough to be stopped part way.
printf 'stands = ["stands/*.DAT"]\n[options]\nC = 2\n[output]\ndetail = "classes"\n' > "$p/plan.toml"
cd "$p" || exit 1
# The years of the last summary row of every stand, and the options recorded.
years() { sqlite3 "$1" "SELECT group_concat(y) FROM (SELECT DISTINCT max(year) - min(year) AS y FROM summary GROUP BY stand_key)"; }
# Killed part way, RUNOPT.DEF changed (B 10 to 5): the resume is refused,
# naming the change, and the database keeps only stands of one setting;
# --restart projects them all again, under a new run id.
run_until KILL mixed.sqlite plan.toml --jobs 1 --database mixed.sqlite
killed=$(sqlite3 mixed.sqlite "SELECT count(*) FROM stands")
check "the run was killed part way ($killed stands)" test "$killed" -lt 60
sed -i '1s/^\( *5\) *10/\1      5/' RUNOPT.DEF
"$bin" run plan.toml --jobs 2 --database mixed.sqlite > out 2> err
check "a resume with RUNOPT.DEF changed: exit 2" test $? = 2
check "and it names RUNOPT.DEF" grep -q 'cannot be resumed, its inputs have changed: RUNOPT.DEF has changed; the run options have changed.*--restart' err
check "and projects nothing" test "$(sqlite3 mixed.sqlite "SELECT count(*) FROM stands")" = "$killed"
check "the stands recorded are all of 20 years" test "$(years mixed.sqlite)" = 20
"$bin" run plan.toml --jobs 2 --database mixed.sqlite --restart > out 2> err
check "--restart: exit 0" test $? = 0
check "--restart: one run, a new run id, its options B=5" \
  test "$(sqlite3 mixed.sqlite "SELECT count(*) || ' ' || max(run_id) || ' ' || (options LIKE '%B=5 %') FROM runs")" = "1 2 1"
check "--restart: every stand of 10 years" test "$(years mixed.sqlite)" = 10
check "--restart: all 60 stands" test "$(sqlite3 mixed.sqlite "SELECT count(*) FROM stands")" = 60
# A changed tree list is named too.
echo "" >> stands/OAKHICK10.DAT
"$bin" run plan.toml --database mixed.sqlite > out 2> err
check "a changed tree list: exit 2" test $? = 2
check "and named" grep -q 'the tree list of the stand OAKHICK10.DAT has changed' err
cp "$src/data/OAKHICK.DAT" stands/OAKHICK10.DAT
"$bin" run plan.toml --database mixed.sqlite > out 2> err
check "as it was, the run resumes" grep -q "resumed, 60 done before" out
# So is a changed species names table, by which a plan may name species.
sed 's/^802,WO,QUAL,white oak;/802,WO,QUAL,white oak;stave oak;/' "$src/data/SPECIES-NAMES.CSV" > SPECIES-NAMES.CSV
"$bin" run plan.toml --database mixed.sqlite > out 2> err
check "a changed names table: exit 2" test $? = 2
check "and named" grep -q 'the species table (or its names table) has changed' err
rm SPECIES-NAMES.CSV
# A finished run restarted: the tract's rows are the new run's alone.
sed -i '1s/^\( *5\) *5/\1     10/' RUNOPT.DEF
"$bin" run plan.toml --database mixed.sqlite --restart > out 2> err
check "a finished run restarted: exit 0" test $? = 0
check "a finished run restarted: the tract's rows of the new run only" \
  test "$(sqlite3 mixed.sqlite "SELECT group_concat(DISTINCT run_id) FROM tract_summary")" = 3

# A database of something else is refused and left as it was (no tables
# added, no write-ahead log); so is one with a runs table of its own.
for schema in "CREATE TABLE notes (x); INSERT INTO notes VALUES (1)" "CREATE TABLE runs (id, what)"; do
  rm -f other.sqlite && sqlite3 other.sqlite "$schema"
  before=$(sqlite3 other.sqlite .dump; sqlite3 other.sqlite "PRAGMA journal_mode")
  "$bin" run plan.toml --database other.sqlite > out 2> err
  check "another's database ($schema): exit 2" test $? = 2
  check "and why" grep -q '"other.sqlite" is not one of vando run: it holds the tables' err
  check "and it is as it was" test "$(sqlite3 other.sqlite .dump; sqlite3 other.sqlite "PRAGMA journal_mode")" = "$before"
done
# A database where the plan reads or writes is refused before anything runs.
mkdir -p sub
printf 'stands = ["stands/*"]\n[options]\nC = 1\n[output]\ncsv = "csv"\nprinter = "lpt"\n' > sub/places.toml
cp -r stands sub/
cp ROVOZED.DAT sub/
for db in csv/CONDITIONS.CSV lpt/OAKHICK10.DAT.LPT1 stands/results.sqlite stands/OAKHICK10.DAT ROVOZED.DAT places.toml; do
  "$bin" run sub/places.toml --database "sub/$db" > out 2> err
  check "a database at $db: exit 2" test $? = 2
  check "a database at $db: named" grep -q "the database \"sub/$db\" .*; name a file of its own" err
done
check "a database in the stands' folder matches their pattern" grep -q 'matches the plan.s stands "\*"' <("$bin" run sub/places.toml --database sub/stands/x.sqlite 2>&1)
check "nothing was written" test ! -e sub/csv/CONDITIONS.CSV -a ! -e sub/stands/results.sqlite
cmp -s sub/stands/OAKHICK10.DAT "$src/data/OAKHICK.DAT"
check "the stand file is as it was" test $? = 0

# Two runs of the plan starting at once on a new database: each ends with
# the documented words (or 0), never SQLite's own; the database is whole.
printf 'stands = ["stands/OAK*.DAT"]\n[options]\nC = 1\n' > two.toml
"$bin" run two.toml --database two-ref.sqlite > /dev/null 2>&1
ref=$(sqlite3 two-ref.sqlite "SELECT count(*) FROM summary; SELECT count(*) FROM stands")
for t in $(seq 12); do
  rm -f two.sqlite*
  "$bin" run two.toml --jobs 2 --database two.sqlite > a.out 2> a.err & a=$!
  "$bin" run two.toml --jobs 2 --database two.sqlite > b.out 2> b.err & b=$!
  wait $a; sa=$?; wait $b; sb=$?
  check "trial $t: SQLite's own words" bash -c '! grep -qi "UNIQUE constraint\|database is locked\|no such" a.err b.err'
  for s in $sa $sb; do check "trial $t: exit $s" test "$s" = 0 -o "$s" = 1; done
  [ $sa = 1 ] && check "trial $t: a says why" grep -q "another run of this plan is writing" a.err
  [ $sb = 1 ] && check "trial $t: b says why" grep -q "another run of this plan is writing" b.err
  "$bin" run two.toml --database two.sqlite > /dev/null 2>&1
  check "trial $t: the database is whole" test "$(sqlite3 two.sqlite "SELECT count(*) FROM summary; SELECT count(*) FROM stands")" = "$ref"
done

# SIGINT and SIGTERM: the run says it was interrupted and how to resume,
# exits 128 + the signal, and the resume completes it.
"$bin" run plan.toml --jobs 2 --database whole.sqlite > /dev/null 2>&1
for sig in INT TERM; do
  run_until $sig sig.sqlite plan.toml --jobs 1 --database sig.sqlite
  st=$?
  check "SIG$sig: exit $st" test $st = $((128 + $(kill -l $sig)))
  check "SIG$sig: says so" grep -q "the run was interrupted (SIG$sig), .* stands of 60 recorded whole in \"sig.sqlite\"; run the same command again to resume" "$work/run.err"
  "$bin" run plan.toml --jobs 2 --database sig.sqlite > /dev/null 2>&1
  check "SIG$sig: resumed, whole" test "$(sqlite3 sig.sqlite "SELECT count(*) FROM stands; SELECT count(*) FROM summary")" = \
    "$(sqlite3 whole.sqlite "SELECT count(*) FROM stands; SELECT count(*) FROM summary")"
  rm -f sig.sqlite*
done

# Threads: the default jobs are the CPUs the process may run on, and never
# more workers than stands.   peak_threads ARGS...: the most seen at once.
peak_threads() {
  local pid n max=0
  "$@" > /dev/null 2>&1 &
  pid=$!
  while kill -0 $pid 2>/dev/null; do
    n=$(sed -n 's/^Threads:[[:space:]]*//p' /proc/$pid/status 2>/dev/null)
    [ "${n:-0}" -gt $max ] && max=$n
    sleep 0.005
  done
  wait $pid
  echo $max
}
if command -v taskset >/dev/null && [ "$(nproc --all)" -gt 2 ]; then
  n=$(peak_threads taskset -c 0 "$bin" run plan.toml --database cpu.sqlite)
  # One worker, the writer, the signal watcher and the checkpointer.
  check "taskset -c 0: $n threads" test "$n" -le 4
else
  echo "SKIPPED: the CPU affinity check needs taskset and more than two CPUs"
fi
# 20 workers, the writer, the signal watcher and the checkpointer.
n=$(peak_threads "$bin" run two.toml --jobs 1000 --database few.sqlite)
check "--jobs 1000 on 20 stands: $n threads" test "$n" -le 23
"$bin" run plan.toml --jobs 1000000 > out 2> err
check "--jobs 1000000: exit 2" test $? = 2
check "--jobs 1000000: the limit" grep -q -- "--jobs needs a number from 1 to 1024" err
check "--help names --restart" grep -q -- "--restart" <("$bin" run --help)
[ $fail = 0 ] && echo "plan_resume_check: ok"
exit $fail
