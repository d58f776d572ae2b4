#!/usr/bin/env bash
# A plan run whole and as --shard 1/3, 2/3 and 3/3 merged by vando merge:
# the merged database equals the whole run's row for row (but for the run's
# times and the stands' seconds), and vando run on it finds nothing to do;
# shards of another plan are refused.   shard_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$1/vando src=$2
. "$src/tests/check_helpers.sh"
. "$src/tests/results_db.sh"
command -v sqlite3 >/dev/null || { echo "SKIPPED: sqlite3 is not installed"; exit 77; }
plan_folder "$work/p" "$src"
cd "$work/p" || exit 1

# The stand that fails (shard 1's) makes its run end 1.
"$bin" run plan.toml --jobs 3 --database whole.sqlite > whole.out 2>&1
check "the whole run ends 1" test $? = 1
for k in 1 2 3; do
  "$bin" run plan.toml --shard $k/3 --database shard-$k.sqlite > shard-$k.out 2>&1
  check "shard $k/3 ends $((k == 1))" test $? = $((k == 1))
  check "shard $k/3 holds stands" test "$(rows_of shard-$k.sqlite stands)" -gt 1
done
"$bin" merge merged.sqlite shard-3.sqlite shard-1.sqlite shard-2.sqlite > merge.out 2>&1
check "the merge ends 0" test $? = 0
check "the merge says what it merged" grep -q "^Merged 3 shard(s) of the plan .* 7 stand(s), 1 failed" merge.out

db_rows whole.sqlite > whole.rows
db_rows merged.sqlite > merged.rows
check "merged equals whole" diff whole.rows merged.rows
check "the whole run holds seven stands, one failed" \
  test "$(sqlite3 whole.sqlite "SELECT count(*) || ' ' || sum(outcome = 'failed') FROM stands")" = "7 1"
for t in runs stands conditions volumes summary management_log cashflow npvprofile performance \
         sensitivity risk; do
  check "the whole run has rows in $t" test "$(rows_of whole.sqlite $t)" -gt 0
done
check "no shard left in the merged run" test "$(sqlite3 merged.sqlite "SELECT count(*) FROM runs WHERE shard <> ''")" = 0

# The merged database is the whole plan's run: running the plan into it
# projects nothing and changes no row.
"$bin" run plan.toml --database merged.sqlite > again.out 2>&1
check "the plan again on the merged database ends as the whole run did" test $? = 1
db_rows merged.sqlite > again.rows
check "and leaves its rows" diff merged.rows again.rows

# Shards of another plan (one more cycle) are refused, naming the file.
sed 's/^C = 2$/C = 3/' plan.toml > other.toml
"$bin" run other.toml --shard 3/3 --database other-3.sqlite > other.out 2>&1
"$bin" merge refused.sqlite shard-1.sqlite shard-2.sqlite other-3.sqlite > refused.out 2>&1
check "shards of two plans: exit 2" test $? = 2
check "shards of two plans: named" grep -q '"other-3.sqlite" holds a run of another plan' refused.out
check "shards of two plans: nothing written" test ! -e refused.sqlite
# The shards must cover the plan's stands as they are now: a stand file
# renamed between the shards' runs is refused, naming it.
mkdir -p ren && cp -r stands ROVOZED.DAT RUNOPT.DEF ECON.DEF plan.toml ren/
"$bin" run ren/plan.toml --shard 1/3 --database ren/s1.sqlite > /dev/null 2>&1
mv ren/stands/OAKHICK.DAT ren/stands/OAKHICK0.DAT  # its place in the list kept
for k in 2 3; do "$bin" run ren/plan.toml --shard $k/3 --database ren/s$k.sqlite > /dev/null 2>&1; done
"$bin" merge ren/merged.sqlite ren/s1.sqlite ren/s2.sqlite ren/s3.sqlite > ren.out 2>&1
check "a stand renamed between shards: exit 2" test $? = 2
check "a stand renamed between shards: named" grep -q 'the shards do not cover the plan as it is now' ren.out
check "a stand renamed between shards: nothing written" test ! -e ren/merged.sqlite
# Shards whose tables were changed after their run: refused, exit 2,
# naming the stand and the table.
tamper() {  # WHAT SQL EXPECTED
  cp shard-2.sqlite tampered.sqlite
  sqlite3 tampered.sqlite "$2"
  "$bin" merge tampered-out.sqlite shard-1.sqlite tampered.sqlite shard-3.sqlite > tamper.out 2>&1
  check "$1: exit 2" test $? = 2
  check "$1: named" grep -q "$3" tamper.out
  check "$1: nothing written" test ! -e tampered-out.sqlite
}
tamper "half of summary deleted" "DELETE FROM summary WHERE rowid % 2 = 0" 'rows of the table summary, which holds'
tamper "rows doubled" "INSERT INTO volumes SELECT * FROM volumes" 'rows of the table volumes, which holds'
tamper "a stand key renamed" "UPDATE conditions SET stand_key = 'X' || stand_key" 'the table conditions holds .* rows of the stand "X'
tamper "a table dropped" "DROP TABLE risk" '"tampered.sqlite" has no table risk'

# A file that is not a database at all is no shard: refused, exit 2, as
# README and --help say; an OUT that cannot be written fails with 1.
echo "not a database" > notes.sqlite
"$bin" merge refused.sqlite shard-1.sqlite notes.sqlite > notdb.out 2>&1
check "an input that is not a database: exit 2" test $? = 2
check "an input that is not a database: named" grep -q '"notes.sqlite" cannot be read as a results database' notdb.out
check "an input that is not a database: nothing written" test ! -e refused.sqlite
"$bin" merge no/such/folder/out.sqlite shard-1.sqlite shard-2.sqlite shard-3.sqlite > nowrite.out 2>&1
check "an OUT that cannot be written: exit 1" test $? = 1
# The command line names the command and its usage.
check "vando --help names merge" grep -q "vando merge OUT.sqlite IN.sqlite" <("$bin" --help)
"$bin" merge --help > usage.out 2>&1
check "vando merge --help ends 0" test $? = 0
check "and gives the exit statuses" grep -q "^2 refused: a wrong command line" usage.out
check "and says 1 is a failure to read or write" grep -q "^1 the merge failed while reading or writing" usage.out
"$bin" merge merged.sqlite > one.out 2>&1
check "a merge naming no shard: exit 2" test $? = 2
exit $fail
