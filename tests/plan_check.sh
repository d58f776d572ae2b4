#!/usr/bin/env bash
# vando run: the same database for any --jobs, after a kill and a resume;
# bad plans refused with their file, line, key and exit status 2; a bad
# stand fails alone with status 1.   plan_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$(cd "$1" && pwd)/vando src=$(cd "$2" && pwd)
command -v sqlite3 >/dev/null || { echo "SKIPPED: sqlite3 is missing (scripts/setup.sh installs it)"; exit 77; }
. "$src/tests/small_fs.sh"
work=$(mktemp -d)
trap 'small_fs_done; rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
# The data rows of every table in rowid order, without the run's times.
dump() {
  for t in conditions volumes summary cashflow npvprofile performance sensitivity risk management_log \
           tract_summary tract_performance; do
    sqlite3 "$1" "SELECT * FROM $t ORDER BY rowid" | sed "s/^/$t|/"
  done
  sqlite3 "$1" "SELECT run_id, stand_key, source_file, property, stand, outcome, message, acres, groups FROM stands ORDER BY rowid" | sed 's/^/stands|/'
  sqlite3 "$1" "SELECT run_id, plan_digest, options, shard, stands_total, stands_ok, stands_failed FROM runs"
}
mkdir -p "$work/a/stands"
cp "$src"/data/ROVOZED.DAT "$src"/data/RUNOPT.DEF "$src"/data/ECON.DEF "$work/a/"
# Acres and groups for some stands: the tract's tables are compared too.
{ cat "$src"/tests/fixtures/plan/thin_econ.toml
  printf '[acres]\n"OAKHICK1*" = 12.5\n"SLPINE*" = 40\n[groups]\noak = ["OAK*", "MIXED*"]\n'; } > "$work/a/plan.toml"
# Thirty stands: the three samples under ten names each.
for i in $(seq 10 19); do
  for s in OAKHICK SLPINE MIXEDHW; do cp "$src/data/$s.DAT" "$work/a/stands/$s$i.DAT"; done
done

"$bin" run "$work/a/plan.toml" --jobs 1 --database "$work/j1.sqlite" > "$work/out1" 2> "$work/err1" ||
  fail "jobs 1 exit $?: $(cat "$work/err1")"
[ -s "$work/err1" ] && fail "the status line was written to a file: $(cat "$work/err1")"
grep -q "^30 stands, 0 failed" "$work/out1" || fail "jobs 1 says: $(cat "$work/out1")"
"$bin" run "$work/a/plan.toml" --jobs 8 --database "$work/j8.sqlite" > /dev/null 2>&1 || fail "jobs 8"
dump "$work/j1.sqlite" > "$work/j1.dump"
dump "$work/j8.sqlite" > "$work/j8.dump"
cmp -s "$work/j1.dump" "$work/j8.dump" || { diff "$work/j1.dump" "$work/j8.dump" | head; fail "jobs 1 and 8 differ"; }
[ "$(sqlite3 "$work/j1.sqlite" "SELECT count(*) FROM management_log")" = 30 ] || fail "one log entry per stand"
# 10 OAKHICK of 12.5 acres and 10 SLPINE of 40; the 10 MIXEDHW lack acres.
[ "$(sqlite3 "$work/j1.sqlite" "SELECT stands || ' ' || stands_without_acres || ' ' || acres FROM tract_summary WHERE tract_group = 'ALL' AND year = 2024 AND status = 'BEFORE'")" = "20 10 525.0" ] ||
  fail "the tract: $(sqlite3 "$work/j1.sqlite" "SELECT * FROM tract_summary WHERE tract_group = 'ALL' LIMIT 3")"
[ "$(sqlite3 "$work/j1.sqlite" "SELECT group_concat(DISTINCT tract_group) FROM tract_performance")" = "ALL,oak" ] ||
  fail "the tract's performance: $(sqlite3 "$work/j1.sqlite" "SELECT * FROM tract_performance")"
[ "$(sqlite3 "$work/j1.sqlite" "SELECT count(DISTINCT stand_key) FROM performance")" = 30 ] || fail "one evaluation per stand"
[ "$(sqlite3 "$work/j1.sqlite" "SELECT count(*) FROM summary WHERE status = 'CUT'")" = 30 ] || fail "a cut row per stand"
# The stocking columns reach the tables: on every standing summary row, none on a cut.
[ "$(sqlite3 "$work/j1.sqlite" "SELECT count(*) FROM summary WHERE status != 'CUT' AND (typeof(stocking_pct) != 'real' OR guide NOT IN ('OAK', 'SHORTLEAF PINE'))")" = 0 ] ||
  fail "summary rows without stocking figures"
[ "$(sqlite3 "$work/j1.sqlite" "SELECT count(*) FROM summary WHERE status = 'CUT' AND sdi IS NOT NULL")" = 0 ] ||
  fail "a cut row with stocking figures"
[ "$(sqlite3 "$work/j1.sqlite" "SELECT count(*) FROM conditions WHERE group_name = 'STAND TOTALS' AND b_line_ba_sqft > 0")" -gt 0 ] ||
  fail "no B-line basal area on the stand totals rows"

# Again into the same database: nothing doubled.
"$bin" run "$work/a/plan.toml" --jobs 4 --database "$work/j1.sqlite" > "$work/again" 2>&1 || fail "rerun"
grep -q "resumed, 30 done before" "$work/again" || fail "rerun says: $(cat "$work/again")"
dump "$work/j1.sqlite" > "$work/again.dump"
cmp -s "$work/j1.dump" "$work/again.dump" || fail "a rerun changed the database"

# A run in the background, killed with SIGKILL once DB records 5 stands.
. "$src/tests/plan_helpers.sh"
run_and_kill() { run_until KILL "$@"; }  # DB PLAN ARGS...

# Killed with SIGKILL part way, the database holds whole stands; resumed, it
# equals the uninterrupted run.
for i in $(seq 20 99); do cp "$src/data/OAKHICK.DAT" "$work/a/stands/ZZ$i.DAT"; done
"$bin" run "$work/a/plan.toml" --jobs 2 --database "$work/whole.sqlite" > /dev/null 2>&1 || fail "whole run"
run_and_kill "$work/killed.sqlite" "$work/a/plan.toml" --jobs 2 --database "$work/killed.sqlite"
n=$(sqlite3 "$work/killed.sqlite" "SELECT count(*) FROM stands") || fail "the killed database does not open"
[ "$n" -lt 110 ] || fail "the run ended before it was killed"
whole=$(sqlite3 "$work/killed.sqlite" "SELECT count(*) FROM (SELECT DISTINCT stand_key FROM conditions)")
[ "$n" = "$whole" ] || fail "after the kill $n stands recorded but rows of $whole"
"$bin" run "$work/a/plan.toml" --jobs 3 --database "$work/killed.sqlite" > /dev/null 2>&1 || fail "resumed run"
dump "$work/whole.sqlite" > "$work/whole.dump"
dump "$work/killed.sqlite" > "$work/killed.dump"
cmp -s "$work/whole.dump" "$work/killed.dump" || { diff "$work/whole.dump" "$work/killed.dump" | head; fail "killed ($n stands) and resumed differs from whole"; }

# The CSV copy of a run killed part way: none (nothing torn); resumed, it
# holds every row of the database once.
{ cat "$work/a/plan.toml"; printf '[output]\ncsv = "csv"\ndatabase = "csvkill.sqlite"\n'; } > "$work/a/csvkill.toml"
run_and_kill "$work/a/csvkill.sqlite" "$work/a/csvkill.toml" --jobs 2
[ "$(sqlite3 "$work/a/csvkill.sqlite" "SELECT count(*) FROM stands")" -lt 110 ] || fail "the CSV run ended before it was killed"
[ -z "$(ls -A "$work/a/csv" 2>/dev/null | grep -v '^\.')" ] || fail "a killed run left CSV copies: $(ls -A "$work/a/csv")"
"$bin" run "$work/a/csvkill.toml" --jobs 3 > /dev/null 2>&1 || fail "the resumed CSV run"
python3 -B "$src/tests/plan_compare.py" "$work/a/csvkill.sqlite" "$work/a/csv" > "$work/a/csvkill.cmp" ||
  fail "the CSV copy after a kill and a resume: $(tail -3 "$work/a/csvkill.cmp")"

# One bad stand fails alone, with the reader's message.
mkdir -p "$work/b/stands"
cp "$work/a"/*.DAT "$work/a"/*.DEF "$work/b/"
cp "$src/data/OAKHICK.DAT" "$src/data/SLPINE.DAT" "$work/b/stands/"
sed '3s/.*/   0   0 999/' "$src/data/MIXEDHW.DAT" > "$work/b/stands/BAD.DAT"
cp "$src"/tests/fixtures/plan/thin_econ.toml "$work/b/plan.toml"
"$bin" run "$work/b/plan.toml" > "$work/bout" 2>&1
[ $? = 1 ] || fail "a bad stand must end with status 1"
[ "$(sqlite3 "$work/b/results.sqlite" "SELECT stand_key || ':' || outcome FROM stands ORDER BY stand_key" | tr '\n' ' ')" = \
  "BAD.DAT:failed OAKHICK.DAT:ok SLPINE.DAT:ok " ] || fail "the bad stand did not fail alone"
msg=$(sqlite3 "$work/b/results.sqlite" "SELECT message FROM stands WHERE stand_key = 'BAD.DAT'")
[ "$msg" = 'ERROR READING "BAD.DAT" AT LINE 3: site index 19 is "999", not 10 to 250 or 0 for none.  PROGRAM ENDS.' ] ||
  fail "the bad stand's message: $msg"
[ "$(sqlite3 "$work/b/results.sqlite" "SELECT count(*) FROM conditions WHERE stand_key = 'BAD.DAT'")" = 0 ] ||
  fail "a failed stand keeps rows"

# Bad plans: status 2 and a message naming the file, the line and the key.
bad() {  # NAME EXPECTED-TEXT, the plan on stdin
  cat > "$work/b/bad.toml"
  out=$("$bin" run "$work/b/bad.toml" 2>&1)
  st=$?
  [ $st = 2 ] || fail "$1: status $st, not 2: $out"
  case $out in *"$2"*) ;; *) fail "$1: expected \"$2\" in: $out" ;; esac
}
bad "unknown key" 'bad.toml:2: speed: unknown key' <<'EOF2'
stands = ["stands/OAKHICK.DAT"]
speed = 3
EOF2
bad "wrong type" 'bad.toml:3: options.C: must be a whole number' <<'EOF2'
stands = ["stands/OAKHICK.DAT"]
[options]
C = "two"
EOF2
bad "option out of range" 'options.A: option A is 20: NUMBER OF YEARS IN PROJECTION CYCLE MUST BE BETWEEN 1 AND 10' <<'EOF2'
stands = ["stands/OAKHICK.DAT"]
[options]
A = 20
EOF2
bad "answers missing" 'management[1].order: thin needs its answer order' <<'EOF2'
stands = ["stands/OAKHICK.DAT"]
[[management]]
year = 2034
action = "thin"
basal_area = 60
EOF2
bad "missing stand file" 'stands: the tree-list file "stands/NONE.DAT" does not exist' <<'EOF2'
stands = ["stands/OAKHICK.DAT", "stands/NONE.DAT"]
EOF2
bad "unknown species" 'management[1].species: species 999 is not in the species table' <<'EOF2'
stands = ["stands/OAKHICK.DAT"]
[[management]]
year = 2034
action = "remove_species"
species = 999
EOF2
bad "not TOML" 'bad.toml:1' <<'EOF2'
stands = [
EOF2
# A year that is no cycle year fails the stand (status 1), naming the step.
cat > "$work/b/year.toml" <<'EOF2'
stands = ["stands/OAKHICK.DAT"]
[options]
C = 2
[[management]]
year = 2031
action = "clearcut"
EOF2
"$bin" run "$work/b/year.toml" > /dev/null 2>&1
[ $? = 1 ] || fail "a year that is no cycle year must fail the stand"
msg=$(sqlite3 "$work/b/results.sqlite" "SELECT message FROM stands WHERE message LIKE 'management[1]%'")
case $msg in *"year 2031 is no cycle year of this stand (2024 and every 10 years to 2044)"*) ;; *) fail "cycle year message: $msg" ;; esac
# The plan and the dialogue typed as thin_econ.keys (the same options,
# thinning and economics) give the same figures, every one.
mkdir -p "$work/eq/dialogue" "$work/eq/plan/stands"
cp "$src"/data/* "$work/eq/dialogue/"
cp "$src"/data/ROVOZED.DAT "$src"/data/RUNOPT.DEF "$src"/data/ECON.DEF "$work/eq/plan/"
cp "$src"/data/OAKHICK.DAT "$work/eq/plan/stands/"
{ cat "$src"/tests/fixtures/plan/thin_econ.toml; printf '[output]\ndetail = "classes"\n'; } > "$work/eq/plan/plan.toml"
(cd "$work/eq/dialogue" && "$bin" --csv < "$src/tests/fixtures/plan/thin_econ.keys" > screen 2>&1) ||
  fail "the dialogue of thin_econ.keys"
grep -q "NOT ONE OF YOUR CHOICES\|VANDO ACCEPTS" "$work/eq/dialogue/screen" && fail "thin_econ.keys is out of step"
"$bin" run "$work/eq/plan/plan.toml" > /dev/null 2>&1 || fail "the plan of one stand"
python3 -B "$src/tests/plan_compare.py" "$work/eq/plan/results.sqlite" "$work/eq/dialogue" > "$work/eq/cmp" ||
  { cat "$work/eq/cmp"; fail "the plan's figures differ from the dialogue's"; }
# The CSV copy and the printer copies of [output] hold what the database holds.
{ cat "$work/eq/plan/plan.toml"; printf 'csv = "csv"\nprinter = "lpt"\ncharts = "charts"\ndatabase = "copy.sqlite"\n'; } > "$work/eq/plan/out.toml"
"$bin" run "$work/eq/plan/out.toml" > /dev/null 2>&1 || fail "the plan with [output]"
python3 -B "$src/tests/plan_compare.py" "$work/eq/plan/copy.sqlite" "$work/eq/plan/csv" > /dev/null ||
  fail "the CSV copy differs from the database"
grep -q 'REPORT FOR STAND "OAKHICK "' "$work/eq/plan/lpt/OAKHICK.DAT.LPT1" || fail "no printer copy"
for f in oak-guide-2044.png pine-guide-2044.png OAKHICK-2044-stocking.png OAKHICK-2044-yield.svg; do
  [ -s "$work/eq/plan/charts/OAKHICK.DAT/$f" ] || fail "charts: no $f in $(ls -R "$work/eq/plan/charts")"
done
# The CSV copy is written from the database at the end of the run: the very
# text of the dialogue's CSV files, and run again into a new database it is
# written afresh, never doubled.
for db in copy.sqlite again.sqlite; do
  "$bin" run "$work/eq/plan/out.toml" --database "$work/eq/plan/$db" > /dev/null 2>&1 || fail "the plan with [output] into $db"
  # Each row of a copy starts with the stand key; the rest is the dialogue's row.
  for f in "$work"/eq/dialogue/*.CSV; do
    [ -e "$src/data/${f##*/}" ] && continue  # shipped data, not a report
    head -c 10 "$work/eq/plan/csv/${f##*/}" | grep -q '^stand_key,' || fail "the CSV copy ${f##*/} has no stand_key"
    cut -d, -f2- "$work/eq/plan/csv/${f##*/}" | cmp -s "$f" - || fail "the CSV copy ${f##*/} ($db) differs from the dialogue's"
    [ "$(cut -d, -f1 "$work/eq/plan/csv/${f##*/}" | sort -u | tr -d '\r' | xargs)" = "OAKHICK.DAT stand_key" ] ||
      fail "the CSV copy ${f##*/} ($db): not the stand key on every row"
  done
done
[ "$(ls -A "$work/eq/plan/charts")" = OAKHICK.DAT ] || fail "charts: drawn again, the folder holds $(ls -A "$work/eq/plan/charts")"
# A printer copy lost (or never written) is written again by the next run of
# the plan, the stand's figures left as they are in the database.
mv "$work/eq/plan/lpt/OAKHICK.DAT.LPT1" "$work/eq/lost.LPT1"
rows=$(sqlite3 "$work/eq/plan/again.sqlite" "SELECT count(*) FROM summary")
"$bin" run "$work/eq/plan/out.toml" --database "$work/eq/plan/again.sqlite" > /dev/null 2>&1 || fail "the run that writes the lost printer copy"
cmp -s "$work/eq/lost.LPT1" "$work/eq/plan/lpt/OAKHICK.DAT.LPT1" || fail "the printer copy written again differs"
[ "$(sqlite3 "$work/eq/plan/again.sqlite" "SELECT count(*) FROM summary")" = "$rows" ] || fail "the printer copy's run recorded rows"
ls "$work/eq/plan/charts/OAKHICK.DAT" | grep -q -- '-2\.' && fail "charts drawn again pile up: $(ls "$work/eq/plan/charts/OAKHICK.DAT")"
# Output that cannot be written (a full disk) ends the run with status 1,
# naming the file and the reason; a folder the run did not make is left alone.
full_disk() {  # WHAT, then the [output] key whose folder is a small file system
  small_fs "$work/eq/full-$2" size=8k,nr_inodes=64 || return 0
  { cat "$work/eq/plan/plan.toml"; printf '%s = "%s"\ndatabase = "full.sqlite"\n' "$2" "$work/eq/full-$2"; } > "$work/eq/plan/full.toml"
  "$bin" run "$work/eq/plan/full.toml" > /dev/null 2> "$work/eq/err"
  [ $? = 1 ] || fail "$1 on a full disk: exit status"
  grep -q "$work/eq/full-$2/.*No space left on device" "$work/eq/err" || fail "$1 on a full disk says: $(cat "$work/eq/err")"
}
full_disk "the printer copy" printer
full_disk "the CSV copy" csv
# A stand file name the folder takes, but not with .LPT1 after it.
long=$(printf 'L%.0s' $(seq 248)).DAT
mkdir -p "$work/eq/long" && cp "$work/eq/plan/ROVOZED.DAT" "$work/eq/long/" && cp "$src/data/OAKHICK.DAT" "$work/eq/long/$long"
printf 'stands = ["%s"]\n[options]\nC = 1\n[output]\nprinter = "lpt"\n' "$long" > "$work/eq/long/plan.toml"
"$bin" run "$work/eq/long/plan.toml" > /dev/null 2> "$work/eq/err"
[ $? = 1 ] || fail "a printer copy name too long: exit status"
grep -q "cannot write the printer copy \".*/lpt/$long.LPT1\": File name too long" "$work/eq/err" || fail "too long: $(cat "$work/eq/err")"
mkdir -p "$work/eq/plan/charts2/OAKHICK.DAT" && echo mine > "$work/eq/plan/charts2/OAKHICK.DAT/notes.txt"
{ cat "$work/eq/plan/plan.toml"; printf 'charts = "charts2"\ndatabase = "charts2.sqlite"\n'; } > "$work/eq/plan/charts2.toml"
"$bin" run "$work/eq/plan/charts2.toml" > /dev/null 2> "$work/eq/err"
[ $? = 1 ] || fail "charts over a folder the run did not make: exit status"
[ "$(cat "$work/eq/plan/charts2/OAKHICK.DAT/notes.txt")" = mine ] || fail "a foreign charts folder was touched"
grep -q 'charts2/OAKHICK.DAT" is there and was not made by vando run' "$work/eq/err" || fail "foreign charts folder: $(cat "$work/eq/err")"
# An output folder that is a folder of stands is refused before any is run.
printf 'stands = ["stands/OAKHICK.DAT"]\n[output]\ncharts = "stands"\n' > "$work/eq/plan/into.toml"
"$bin" run "$work/eq/plan/into.toml" > /dev/null 2> "$work/eq/err"
[ $? = 2 ] || fail "charts into the stands folder: exit status"
grep -q 'into.toml:3: output.charts: is the folder of the stand file' "$work/eq/err" || fail "charts into stands: $(cat "$work/eq/err")"
[ -f "$work/eq/plan/stands/OAKHICK.DAT" ] || fail "the stand file is gone"
# Another run of the plan recording a stand first (a trigger stands in for
# it, at the very moment this run writes): a clear message, status 1, and the
# database as it was.
cp "$work/eq/plan/copy.sqlite" "$work/eq/plan/twice.sqlite"
sqlite3 "$work/eq/plan/twice.sqlite" "CREATE TRIGGER other BEFORE INSERT ON stands WHEN NEW.message != 'other' BEGIN
  INSERT INTO stands (run_id, stand_key, outcome, message) VALUES (NEW.run_id, NEW.stand_key, 'ok', 'other'); END;"
before=$(sqlite3 "$work/eq/plan/twice.sqlite" "SELECT count(*) FROM stands; SELECT count(*) FROM summary")
"$bin" run "$work/eq/plan/plan.toml" --database "$work/eq/plan/twice.sqlite" > /dev/null 2> "$work/eq/err"
[ $? = 1 ] || fail "a stand recorded by another run: exit status"
grep -q 'another run of this plan is writing ".*twice.sqlite" and recorded a stand this run projected' "$work/eq/err" ||
  fail "a stand recorded twice says: $(cat "$work/eq/err")"
grep -q UNIQUE "$work/eq/err" && fail "the database's own words: $(cat "$work/eq/err")"
[ "$(sqlite3 "$work/eq/plan/twice.sqlite" "SELECT count(*) FROM stands; SELECT count(*) FROM summary")" = "$before" ] ||
  fail "the database changed"
# A plan that is a named pipe is refused, not waited for.
mkfifo "$work/eq/fifo"
timeout 10 "$bin" run "$work/eq/fifo" > /dev/null 2> "$work/eq/err"
[ $? = 2 ] || fail "a plan that is a pipe: exit status"
grep -q "fifo: the plan file is a named pipe, not a plain file" "$work/eq/err" || fail "a pipe as plan: $(cat "$work/eq/err")"
# Stands of a cruise, read by the import's reader, keyed by their ids.
mkdir -p "$work/c"
cp "$src"/tests/fixtures/import/TREES.CSV "$src"/tests/fixtures/import/STANDS.CSV "$work/a/ROVOZED.DAT" "$work/c/"
printf 'trees_csv = "TREES.CSV"\nstands_csv = "STANDS.CSV"\n[options]\nC = 1\n' > "$work/c/cruise.toml"
"$bin" run "$work/c/cruise.toml" > /dev/null 2>&1 || fail "the cruise plan"
[ "$(sqlite3 "$work/c/results.sqlite" "SELECT group_concat(stand_key || '=' || outcome || '=' || source_file, ' ') FROM stands")" = \
  "North 40=ok=TREES.CSV Pine 7=ok=TREES.CSV" ] || fail "cruise stands: $(sqlite3 "$work/c/results.sqlite" "SELECT * FROM stands")"
[ "$(sqlite3 "$work/c/results.sqlite" "SELECT count(*) FROM summary WHERE stand_key = 'Pine 7' AND property = 'Smith farm'")" = 2 ] ||
  fail "the cruise stand's summary"

# Stand ids are anyone's text: an id that reads as a path names files
# inside the output folders only, by the import's names.
mkdir -p "$work/d/keep"
cp "$work/a/ROVOZED.DAT" "$work/d/"
echo mine > "$work/d/keep/victim"
{ echo "stand,plot,species,dbh,count,crown_ratio"
  for id in .. . "$work/d/keep/victim" ../x; do printf '"%s",1,802,8.0,2,\n"%s",1,833,12.0,1,\n' "$id" "$id"; done; } > "$work/d/TREES.CSV"
{ echo "stand,property,year,age,site_group,site_index,baf,plot_acres,plots"
  for id in .. . "$work/d/keep/victim" ../x; do printf '"%s",Smith farm,2024,60,20,65,10,,\n' "$id"; done; } > "$work/d/STANDS.CSV"
printf 'trees_csv = "TREES.CSV"\nstands_csv = "STANDS.CSV"\n[options]\nC = 1\n[output]\nprinter = "out/lpt"\ncharts = "out/charts"\n' > "$work/d/plan.toml"
"$bin" run "$work/d/plan.toml" > "$work/d.out" 2>&1 || fail "stand ids as paths: $(cat "$work/d.out")"
[ -f "$work/d/results.sqlite" ] && [ -f "$work/d/plan.toml" ] || fail "the plan's folder was touched"
[ "$(cat "$work/d/keep/victim")" = mine ] || fail "a file outside the output folders was written"
# The import's rule: upper case, every run of other characters one '_', 28 at most.
# A name taken before gets the high half of the id's FNV-1a digest (".." 07da1a07...).
victim=$(printf '%s' "$work/d/keep/victim" | tr -c 'A-Za-z0-9-' _ | tr a-z A-Z | tr -s _ | cut -c1-28)
names="$(printf '%s\n' _.DAT __07DA1A07.DAT _X.DAT "$victim.DAT" | LC_ALL=C sort | tr '\n' ' ')"
[ "$(cd "$work/d/out/lpt" && LC_ALL=C ls | sed 's/\.LPT1$//' | tr '\n' ' ')" = "$names" ] ||
  fail "printer copies: $(ls "$work/d/out/lpt" | tr '\n' ' '), not $names"
[ "$(cd "$work/d/out/charts" && LC_ALL=C ls | tr '\n' ' ')" = "$names" ] || fail "charts: $(ls -a "$work/d/out/charts" | tr '\n' ' ')"
[ "$(cd "$work/d" && LC_ALL=C ls -A | tr '\n' ' ')" = "ROVOZED.DAT STANDS.CSV TREES.CSV keep out plan.toml results.sqlite " ] ||
  fail "the plan's folder holds $(ls -A "$work/d")"

# An answer the dialogue refuses, or a step with nothing left to cut, fails
# the stand with the dialogue's own words.
stand_fails() {  # EXPECTED-MESSAGE, the plan's steps on stdin
  { printf 'stands = ["stands/OAKHICK.DAT"]\n[options]\nC = 2\n'; cat; } > "$work/b/steps.toml"
  "$bin" run "$work/b/steps.toml" --database "$work/b/steps.sqlite" > /dev/null 2>&1
  [ $? = 1 ] || fail "status for: $1"
  got=$(sqlite3 "$work/b/steps.sqlite" "SELECT message FROM stands ORDER BY rowid DESC LIMIT 1")
  [ "$got" = "$1" ] || fail "expected: $1
got:      $got"
}
stand_fails 'economics: the dialogue asked "Enter year of occurrence (>= 2024 and <= 2044):" where the plan answers "cash flow in base year dollars"; the screen before: VANDO ACCEPTS A NUMBER BETWEEN 2024 AND 2044' <<'EOF2'
[[economics.activity]]
name = "SITE PREP"
kind = "cost"
occurrences = [[2010, 50], [2030, 20]]
EOF2
stand_fails 'management[2] (clearcut in 2034): no live trees are left to cut' <<'EOF2'
[[management]]
cycle = 1
action = "clearcut"
[[management]]
cycle = 1
action = "A"
EOF2
echo "plan_check: ok ($(cat "$work/eq/cmp"); killed after $n stands)"
