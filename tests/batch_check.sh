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

# Settings the menu would refuse are named before any run, by the menu's
# rule (they once put every answer out of step and failed every run).
while IFS='|' read -r set said; do
  bash "$src/scripts/batch.sh" -b "$bin" -s "$set" -o "$work/out5" "$work/one" > "$work/log5" 2>&1
  check "-s $set is refused with status 2" test $? = 2
  check "-s $set is refused by its rule" grep -qF "batch: -s $said" "$work/log5"
  check "-s $set runs nothing" test ! -e "$work/out5"
done <<'EOF'
C=abc|C=abc: the value of option C must be a whole number
C=1000|C=1000: option C must be 0 to 99
C=-1|C=-1: the value of option C must be a whole number
A=20|A=20: option A must be 1 to 10 and not more than option B (10)
B=20 A=11|A=11: option A must be 1 to 10 and not more than option B (20)
B=4|B=4: option B must be 1 to 999 and not less than option A (5)
H=3|H=3: option H must be 0 to 2
I=3|I=3: option I must be 0 to 2 here: I=3 asks for class limits (give them with -r)
Q=1|Q=1: not an option setting
EOF
# Checked in the order typed: B first makes room for A.
bash "$src/scripts/batch.sh" -b "$bin" -s "C=1 B=20 A=10" -o "$work/out6" "$work/one" > "$work/log6" 2>&1
check "B=20 then A=10 is taken" test $? = 0
check "B=20 then A=10 runs two intervals" \
  grep -q "projected in   2 intervals for a total of  20 years" "$work/out6/OAKHICK/screen.txt"
exit $fail
