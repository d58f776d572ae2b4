#!/usr/bin/env bash
# A whole run at the capacities: 200 records projected 99 cycles (the most
# option C allows) fill the stand history (50 points) and the summary's 50
# cycle marks; the list of 200 records is saved, read back and saved again
# to the same file.   capacity_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$1/vando
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$2/tests/fixtures/base/." "$work/"
cd "$work" || exit 1
fail=0
expect() {  # count text file
  got=$(grep -cF -- "$2" "$3")
  if [ "$got" != "$1" ]; then echo "$3: \"$2\" $got times, expected $1"; fail=1; fi
}
# Every yes/no question is answered N; pauses take anything; the end-of-run
# menu refuses N until it gets its choice.
run() {  # list saveas
  { printf '\nN\nZ\nN\n%s\nN\n' "$1"; yes N | head -1000; printf '1\n%s\n\n3\n\n\n\n\n\n\n' "$2"; } |
    "$bin" > "$2.screen" 2>&1
  status=$?
  [ "$status" = 0 ] || { echo "run on $1: exit status $status"; fail=1; }
  expect 1 "VANDO HAS ENDED NORMALLY." "$2.screen"
}

printf '%7d%7d%7d%7d%7d%7d%7d%7d%7d%7d\n 1\n10000.0    0.0    0.0    0.0    0.0\n' \
  1 1 99 0 0 0 0 0 0 0 > RUNOPT.DEF
run T200.DAT SAVED.DAT
expect 99 "Projection for cycle" SAVED.DAT.screen
expect 1 "Projection for cycle 99 finished." SAVED.DAT.screen
expect 1 "Stand history is full; later points are not recorded." SAVED.DAT.screen
expect 1 "Summary is full: later cycles are not shown." SAVED.DAT.screen
expect 1 "Tree list has been written to \"SAVED.DAT" SAVED.DAT.screen
[ "$(wc -l < SAVED.DAT)" = 203 ] || { echo "SAVED.DAT: $(wc -l < SAVED.DAT) lines, expected 203"; fail=1; }
[ "$(head -1 SAVED.DAT | cut -c25-64)" = "    2099     149      20       0     200" ] ||
  { echo "SAVED.DAT header: $(head -1 SAVED.DAT)"; fail=1; }

printf '%7d%7d%7d%7d%7d%7d%7d%7d%7d%7d\n 1\n10000.0    0.0    0.0    0.0    0.0\n' \
  1 1 0 0 0 0 0 0 0 0 > RUNOPT.DEF
run SAVED.DAT SAVED2.DAT
cmp SAVED.DAT SAVED2.DAT || fail=1
exit $fail
