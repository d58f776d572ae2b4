#!/usr/bin/env bash
# vando --charts: the same run as without, plus one screen line per chart
# file at the end of the stand; the files open as SVG and PNG, and a second
# run writes new names beside them.   charts_check.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
bin=$build/vando
. "$src/tests/check_helpers.sh"
keys=$src/tests/batch/oakhick_2cycles.keys
mkdir "$work/plain" "$work/charts"
for d in plain charts; do cp "$src"/data/* "$work/$d/"; done
(cd "$work/plain" && "$bin" < "$keys" > screen 2>&1); check "plain run exits 0" test $? = 0
(cd "$work/charts" && "$bin" --charts < "$keys" > screen 2>&1); check "--charts run exits 0" test $? = 0
names=""
for k in stocking density yield; do names="$names OAKHICK-2044-$k.svg OAKHICK-2044-$k.png"; done
grep -v "^Chart written: " "$work/charts/screen" > "$work/charts/rest"
check "--charts adds only the chart lines" cmp -s "$work/plain/screen" "$work/charts/rest"
check "six chart lines" test "$(grep -c "^Chart written: " "$work/charts/screen")" = 6
for n in $names; do
  check "$n named on the screen" grep -qx "Chart written: $n" "$work/charts/screen"
done
for n in OAKHICK-2044-stocking OAKHICK-2044-density OAKHICK-2044-yield; do
  check "$n.svg is SVG" grep -q "<svg" "$work/charts/$n.svg"
  check "$n.svg holds its text as text" grep -q "<text class=\"title\"[^>]*>OZARK UPLANDS, stand OAKHICK: " "$work/charts/$n.svg"
  check "$n.png is PNG" test "$(head -c 8 "$work/charts/$n.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a
done
check "no chart without --charts" test -z "$(ls "$work/plain" | grep -E '\.(svg|png)$')"
# cairo is loaded for the first chart only: a run without charts maps none
# of its libraries (nor any of SQLite, which is linked in).
(cd "$work/plain" && LD_DEBUG=files "$bin" < "$keys" > /dev/null 2> ld.err)
check "a run without charts loads no cairo" sh -c "! grep -qE 'libcairo|vando-cairo' '$work/plain/ld.err'"
check "a run loads no SQLite library" sh -c "! grep -q libsqlite '$work/plain/ld.err'"
(cd "$work/charts" && LD_DEBUG=files "$bin" --charts < "$keys" > /dev/null 2> ld.err)
check "a run with charts loads the cairo module" grep -q 'vando-cairo.so' "$work/charts/ld.err"
rm -f "$work/plain/ld.err" "$work/charts/ld.err" "$work/charts/"*-2.* 
cp "$work/charts/OAKHICK-2044-stocking.png" "$work/first.png"
(cd "$work/charts" && "$bin" --charts < "$keys" > screen2 2>&1)
check "a second run names -2 files" grep -qx "Chart written: OAKHICK-2044-stocking-2.svg" "$work/charts/screen2"
check "the same run draws the same SVG" cmp -s "$work/charts/OAKHICK-2044-yield.svg" "$work/charts/OAKHICK-2044-yield-2.svg"
check "the first chart is kept" cmp -s "$work/first.png" "$work/charts/OAKHICK-2044-stocking.png"
check "the second chart is written" test -s "$work/charts/OAKHICK-2044-stocking-2.png"
# A plan's charts: one line per file once the run is over, named after the stand's key.
mkdir -p "$work/plan/stands"
cp "$src"/data/ROVOZED.DAT "$src"/data/RUNOPT.DEF "$src"/data/ECON.DEF "$work/plan/"
cp "$src/data/OAKHICK.DAT" "$work/plan/stands/NORTH40.DAT"
printf 'stands = ["stands/*.DAT"]\n[options]\nC = 1\n[output]\ncharts = "charts"\n' > "$work/plan/plan.toml"
"$bin" run "$work/plan/plan.toml" > "$work/plan/out" 2>&1; check "plan with charts exits 0" test $? = 0
for n in NORTH40-2034-stocking.svg NORTH40-2034-stocking.png NORTH40-2034-density.svg NORTH40-2034-density.png NORTH40-2034-yield.svg NORTH40-2034-yield.png; do
  check "plan names $n" grep -q "^Chart written: .*/charts/NORTH40.DAT/$n\$" "$work/plan/out"
  check "plan wrote $n" test -s "$work/plan/charts/NORTH40.DAT/$n"
done
check "plan counts its chart files" grep -q "^6 chart files written in " "$work/plan/out"
# A stand file whose name holds an escape sequence: its lines reach the
# terminal escaped.
cp "$src/data/OAKHICK.DAT" "$work/plan/stands/$(printf 'E\033[2JX.DAT')"
"$bin" run "$work/plan/plan.toml" > "$work/plan/out2" 2>&1; check "plan with an odd name exits 0" test $? = 0
check "the name is shown escaped" grep -q 'charts/E\\x1B\[2JX.DAT/' "$work/plan/out2"
check "no escape character reaches the terminal" sh -c "! grep -q \"$(printf '\033')\" '$work/plan/out2'"
exit $fail
