#!/usr/bin/env bash
# scripts/batch.sh on the three sample stands: every run ends normally and
# the collected CSV files hold each stand's rows under one header; a tree
# list that cannot be read is reported by its exit status; an answer file
# of one's own is used as given.   batch_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$1/vando src=$2
. "$src/tests/check_helpers.sh"
rows() {  # file, stand: rows of that stand
  grep -c "^[^,]*,$2," "$1"
}
mkdir "$work/stands"
cp "$src"/data/OAKHICK.DAT "$src"/data/SLPINE.DAT "$src"/data/MIXEDHW.DAT "$work/stands/"

bash "$src/scripts/batch.sh" -j 3 -b "$bin" -s "C=2 H=1 I=1" -o "$work/out" "$work/stands" \
  > "$work/log" 2>&1
check "batch of the samples exits 0" test $? = 0
check "batch says three runs, none failed" grep -q "^3 run(s), 0 failed" "$work/log"
for s in OAKHICK SLPINE MIXEDHW; do
  check "$s ran to its normal end" grep -q "VANDO HAS ENDED NORMALLY." "$work/out/$s/screen.txt"
  check "$s status 0" test "$(cat "$work/out/$s/status")" = 0
  # Cycles 0, 1 and 2 without harvests: three summary rows.
  check "$s has three summary rows" test "$(rows "$work/out/SUMMARY.CSV" "$s")" = 3
  check "$s has its conditions rows" test "$(rows "$work/out/CONDITIONS.CSV" "$s")" -gt 0
  check "$s has its volume rows" test "$(rows "$work/out/VOLUMES.CSV" "$s")" -gt 0
  check "$s kept its own rows" \
    test "$(rows "$work/out/$s/CONDITIONS.CSV" "$s")" = "$(rows "$work/out/CONDITIONS.CSV" "$s")"
done
for k in CONDITIONS VOLUMES SUMMARY; do
  check "$k.CSV has one header" test "$(grep -c '^property,' "$work/out/$k.CSV")" = 1
done
# C=2 (the shipped options have 3 cycles) and I=1 (three classes).
check "two cycles run" grep -q "^2044,.*AFTER PROJECTION CYCLE" <(cut -d, -f3- "$work/out/CONDITIONS.CSV")
check "no third cycle" test "$(cut -d, -f3 "$work/out/CONDITIONS.CSV" | grep -c 2054)" = 0
check "three diameter classes" grep -q ",3,11.0+," "$work/out/CONDITIONS.CSV"

# A tree list that cannot be read fails by its exit status; the rest are collected.
cp "$src/tests/fixtures/base/BADREC.DAT" "$work/stands/"
bash "$src/scripts/batch.sh" -b "$bin" -s "C=1" -o "$work/out2" "$work/stands" > "$work/log2" 2>&1
check "a failed run makes the batch exit 1" test $? = 1
check "the failed run is named with its status" grep -q "^FAILED BADREC: exit status 1" "$work/log2"
check "the good runs are still collected" test "$(rows "$work/out2/SUMMARY.CSV" SLPINE)" = 2
rm "$work/stands/BADREC.DAT"

# An answer file of one's own, the tree list's name filled in.
mkdir "$work/one" && cp "$src/data/OAKHICK.DAT" "$work/one/"
sed 's/^OAKHICK\.DAT$/@TREELIST@/' "$src/tests/batch/oakhick_2cycles.keys" > "$work/answers"
bash "$src/scripts/batch.sh" -b "$bin" -a "$work/answers" -o "$work/out3" "$work/one" > "$work/log3" 2>&1
check "own answers: batch exits 0" test $? = 0
check "own answers: no answer refused" test "$(grep -c 'IS NOT ONE OF' "$work/out3/OAKHICK/screen.txt")" = 0
check "own answers: three summary rows" test "$(rows "$work/out3/SUMMARY.CSV" OAKHICK)" = 3

# Management needs a person.
bash "$src/scripts/batch.sh" -b "$bin" -s "D=1" -o "$work/out4" "$work/one" > "$work/log4" 2>&1
check "management on is refused with status 2" test $? = 2
exit $fail
