#!/usr/bin/env bash
# vando run on real small file systems (tmpfs): charts on a full disk or
# out of inodes keep every stand's figures and `ok`, and a later run draws
# the missing charts without recording the stands again; a database whose
# disk fills stops the run at once, and the resume completes it; a stand
# file name of 250 characters keeps its figures too.
#   plan_disk_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$(cd "$1" && pwd)/vando src=$(cd "$2" && pwd)
. "$src/tests/check_helpers.sh"
command -v sqlite3 >/dev/null || { echo "SKIPPED: sqlite3 is missing (scripts/setup.sh installs it)"; exit 77; }
. "$src/tests/small_fs.sh"
trap 'small_fs_done; rm -rf "$work"' EXIT
small_fs "$work/probe" size=64k || exit 77
. "$src/tests/plan_helpers.sh"
p=$work/p
sample_plan "$p"
cd "$p" || exit 1
# Every table's rows and the stands as recorded (their seconds too: a stand
# recorded again would change them).
dump() {
  for t in conditions volumes summary management_log; do sqlite3 "$1" "SELECT * FROM $t ORDER BY rowid"; done
  sqlite3 "$1" "SELECT * FROM stands ORDER BY rowid"
}

# Charts on a full disk, and on one out of inodes.
for fs in size=48k nr_inodes=12; do
  rm -rf "$work/charts" && small_fs "$work/charts" "$fs"
  db=charts-${fs%%=*}.sqlite
  printf 'stands = ["stands/*.DAT"]\n[options]\nC = 1\n[output]\ncharts = "%s"\ndatabase = "%s"\n' "$work/charts/c" "$db" > charts.toml
  "$bin" run charts.toml > out 2> err
  check "charts ($fs): exit 1" test $? = 1
  check "charts ($fs): every stand ok" test "$(sqlite3 $db "SELECT count(*) FROM stands WHERE outcome = 'ok'")" = 60
  check "charts ($fs): every stand's rows" test "$(sqlite3 $db "SELECT count(DISTINCT stand_key) FROM summary")" = 60
  check "charts ($fs): named with the reason" grep -q "$work/charts/c/.*No space left on device" err
  check "charts ($fs): the end says the figures are kept" grep -q "the database holds every figure, and the plan run again writes the missing ones" err
  dump $db > before.rows
  small_fs_done && small_fs "$work/charts" size=64m
  mkdir -p "$work/charts/c"
  "$bin" run charts.toml > out 2> err
  check "charts ($fs), again with room: exit 0" test $? = 0
  check "charts ($fs), again: every stand's charts" test "$(ls "$work/charts/c" | wc -l)" = 60
  check "charts ($fs), again: in place" test -s "$work/charts/c/SLPINE21.DAT/SLPINE21-2034-yield.svg"
  dump $db > after.rows
  check "charts ($fs), again: no stand projected into the database again" cmp -s before.rows after.rows
  small_fs_done
done

# A stand file name of 250 characters: the name of its chart is too long,
# the stand keeps its figures and `ok`.
long=$(printf 'L%.0s' $(seq 246)).DAT
mkdir -p long && cp ROVOZED.DAT long/ && cp "$src/data/OAKHICK.DAT" "long/$long"
printf 'stands = ["%s"]\n[options]\nC = 1\n[output]\ncharts = "charts"\n' "$long" > long/plan.toml
"$bin" run long/plan.toml > out 2> err
check "a 250-character name: exit 1" test $? = 1
check "a 250-character name: the stand ok" test "$(sqlite3 long/results.sqlite "SELECT outcome FROM stands")" = ok
check "a 250-character name: its rows" test "$(sqlite3 long/results.sqlite "SELECT count(*) FROM summary")" -gt 0
check "a 250-character name: the chart named" grep -q "No stocking chart written: .*File name too long" err
check "a 250-character name: the guides drawn" test -s "$(ls -d long/charts/.*.drawing)/oak-guide-2034.png"

# The database's disk fills part way: the run stops at its first failed
# commit (nothing more projected or drawn), names the cause, ends 1; given
# room, the same command resumes it to the uninterrupted run's rows.
printf 'stands = ["stands/*.DAT"]\n[options]\nC = 8\n[output]\ncharts = "dbfull-charts"\ndetail = "classes"\n' > dbfull.toml
"$bin" run dbfull.toml --database whole.sqlite > /dev/null 2>&1
rm -rf dbfull-charts
small_fs "$work/db" size=2m
"$bin" run dbfull.toml --jobs 2 --database "$work/db/r.sqlite" > out 2> err
check "the database's disk full: exit 1" test $? = 1
check "the database's disk full: the cause" grep -q "database or disk is full" err
check "the database's disk full: how to go on" grep -q "the run stopped at the first stands it could not record (.* of 60 recorded whole); mend the cause and run the same command again to resume" err
held=$(sqlite3 "$work/db/r.sqlite" "SELECT count(*) FROM stands")
drawn=$(ls dbfull-charts | wc -l)
check "the database's disk full: stopped early ($held recorded, $drawn drawn)" test "$held" -lt 40 -a "$drawn" -lt 50
mount -o remount,size=64m "$work/db"
"$bin" run dbfull.toml --jobs 2 --database "$work/db/r.sqlite" > out 2> err
check "given room, the resume: exit 0" test $? = 0
strip() { sqlite3 "$1" "SELECT stand_key, outcome, input_digest, table_rows FROM stands ORDER BY rowid"
          for t in conditions volumes summary; do sqlite3 "$1" "SELECT * FROM $t ORDER BY rowid"; done; }
check "given room, the resume equals the whole run" cmp -s <(strip whole.sqlite) <(strip "$work/db/r.sqlite")
[ $fail = 0 ] && echo "plan_disk_check: ok"
exit $fail
