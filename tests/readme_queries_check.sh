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
check "README gives six example queries" test -s q1.sql -a -s q2.sql -a -s q3.sql -a -s q4.sql -a -s q6.sql -a ! -e q7.sql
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
# 5: the tract's cut by decade: every stand's CUT rows of the last run
# times its acres (OAK* 12.5, SLPINE* 30; MIXEDHW has none), by hand.
q q5.sql > decades.all
check "tract cut: a row for each decade of the run, 2020 to 2050" test "$(cut -d' ' -f1 decades.all | xargs)" = "2020 2030 2040 2050"
awk '$3 != 0' decades.all > decades
sql "SELECT s.year / 10 * 10, sum(s.saw_bdft * st.acres), sum(s.ba_sqft * st.acres) FROM summary s
     JOIN stands st USING (run_id, stand_key)
     WHERE run_id = 2 AND s.status = 'CUT' AND st.acres IS NOT NULL GROUP BY 1" > decades.expected
check "tract cut: in one decade, the thinnings of 2034" test "$(cut -d' ' -f1 decades)" = 2030
check "tract cut: the stands' cuts over their acres" awk 'NR == FNR { for (i = 1; i <= NF; i++) e[i] = $i; next }
  { for (i = 1; i <= NF; i++) { d = $i - e[i]; if (d > 0.5 || d < -0.5) exit 1 } }' decades.expected decades

# 6: the tract's board feet after the cuts of a year (2044, the last run's
# cycle 2, in place of 2075): each stand's AFTER row where it was cut, else
# its BEFORE row, times its acres.
sed 's/year = 2075/year = 2044/' q6.sql > q6-2044.sql
got=$(q q6-2044.sql | cut -d' ' -f1)
want=$(sql "SELECT sum(coalesce((SELECT saw_bdft FROM summary a WHERE a.run_id = b.run_id AND a.stand_key = b.stand_key
              AND a.year = b.year AND a.status = 'AFTER'), b.saw_bdft) * st.acres)
            FROM summary b JOIN stands st USING (run_id, stand_key)
            WHERE b.run_id = 2 AND b.year = 2044 AND b.status = 'BEFORE' AND st.acres IS NOT NULL")
check "tract board feet in a year: by hand" awk -v x="$got" -v y="$want" 'BEGIN { d = x - y; exit !(x > 0 && d < 0.5 && d > -0.5) }'
check "tract board feet: the stand without acres counted" test "$(q q6-2044.sql | cut -d' ' -f4)" = 2

exit $fail
