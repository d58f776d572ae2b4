#!/usr/bin/env bash
# README's example queries of the database, taken from README itself, on a
# database holding the runs of two plans (two and three cycles): each gives
# what its text says, of the last run only.   readme_queries_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$1/vando src=$2
. "$src/tests/check_helpers.sh"
. "$src/tests/results_db.sh"
command -v sqlite3 >/dev/null || { echo "SKIPPED: sqlite3 is not installed"; exit 77; }
plan_folder "$work/p" "$src"
cd "$work/p" || exit 1
sed 's/^C = 2$/C = 3/' plan.toml > three.toml
"$bin" run plan.toml --database r.sqlite > two.out 2>&1
"$bin" run three.toml --database r.sqlite > three.out 2>&1
check "two runs in the database" test "$(sqlite3 r.sqlite "SELECT count(*) || ' ' || count(DISTINCT plan_digest) FROM runs")" = "2 2"

# The indented lines after "Example queries", one query after each "--" line.
awk '/^Example queries/ { on = 1; next } on && /^`sqlite3 -header/ { exit }
     on && /^    / { sub(/^    /, ""); if (/^--/) n++; else print > ("q" n ".sql") }' "$src/README.md"
check "README gives four example queries" test -s q1.sql -a -s q2.sql -a -s q3.sql -a -s q4.sql -a ! -e q5.sql
q() { sqlite3 -separator ' ' r.sqlite < "$1"; }
sql() { sqlite3 -separator ' ' r.sqlite "$1"; }
ok_stands="MIXEDHW.DAT MIXEDHW2.DAT OAKHICK.DAT OAKHICK2.DAT SLPINE.DAT SLPINE2.DAT"

# 1: one value per stand that was projected, best first.
q q1.sql > npv
check "npv: each projected stand once" test "$(cut -d' ' -f1 npv | sort | xargs)" = "$ok_stands"
check "npv: best first" sort -c -s -r -g -k2,2 npv

# 2: by property, the stands' board feet after cycle 3, the last run's last.
q q2.sql > bdft
sql "SELECT property, saw_bdft FROM volumes WHERE run_id = 2 AND \"group\" = 'ALL'
     AND report = 'AFTER PROJECTION CYCLE' AND year = 2054" |
  awk '{ v = $NF; $NF = ""; sub(/ $/, ""); sum[$0] += v } END { for (p in sum) printf "%s %.6g\n", p, sum[p] }' |
  sort > bdft.expected
check "board feet: three properties" test "$(wc -l < bdft.expected)" = 3
check "board feet: the last run's after its last cycle" \
  diff bdft.expected <(awk '{ v = $NF; $NF = ""; sub(/ $/, ""); printf "%s %.6g\n", $0, v }' bdft | sort)

# The first run named in place of the last, as README says: after its cycle 2.
sed 's/(SELECT max(run_id) FROM runs)/1/' q2.sql > q2-first.sql
sql "SELECT property, saw_bdft FROM volumes WHERE run_id = 1 AND \"group\" = 'ALL'
     AND report = 'AFTER PROJECTION CYCLE' AND year = 2044" |
  awk '{ v = $NF; $NF = ""; sub(/ $/, ""); sum[$0] += v } END { for (p in sum) printf "%s %.6g\n", p, sum[p] }' |
  sort > bdft-first.expected
check "board feet of the first run: after its last cycle" \
  diff bdft-first.expected <(q q2-first.sql | awk '{ v = $NF; $NF = ""; sub(/ $/, ""); printf "%s %.6g\n", $0, v }' | sort)

# 3: BADREC.DAT, once, though both runs failed it.
q q3.sql > failed
check "failed: BADREC.DAT once" test "$(cut -d' ' -f1 failed | xargs)" = BADREC.DAT
check "failed: why" grep -q "NOT A NUMBER" failed

# 4: each projected stand's one thinning in 2034, the basal area it cut
# that of its summary before less after.
q q4.sql > cut
check "cut: each projected stand's thinning once" \
  test "$(awk '$2 == 2034 { print $1 }' cut | sort | xargs)" = "$ok_stands"
while read -r stand year ba rest; do
  diff=$(sql "SELECT b.ba_sqft - a.ba_sqft FROM summary b JOIN summary a USING (run_id, stand_key, year)
              WHERE run_id = 2 AND stand_key = '$stand' AND year = $year
                AND b.status = 'BEFORE' AND a.status = 'AFTER'")
  check "cut: $stand's basal area cut is before less after" \
    awk -v x="$ba" -v y="$diff" 'BEGIN { d = x - y; exit !(d < 0.01 && d > -0.01) }'
done < cut
exit $fail
