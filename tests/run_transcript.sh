#!/usr/bin/env bash
# Runs one golden transcript: seeds a temporary folder with fixture data,
# feeds NAME.keys to the program and compares the screen, the printer file
# and any saved files byte for byte, showing the first differing line.
#   run_transcript.sh VANDO_BINARY TESTS_DIR NAME
set -u
bin=$1 tests=$2 name=$3
dir=$tests/transcripts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seeds=base
[ -f "$dir/$name.seed" ] && seeds=$(cat "$dir/$name.seed")
for s in $seeds; do
  [ "$s" = none ] && continue
  cp -r "$tests/fixtures/$s/." "$work/"
done
[ -f "$dir/$name.setup" ] && (cd "$work" && bash "$dir/$name.setup")

(cd "$work" && "$bin" < "$dir/$name.keys" > "$work/.screen" 2>&1)
status=$?
echo "$status" > "$work/.status"
want_status=0
[ -f "$dir/$name.status" ] && want_status=$(cat "$dir/$name.status")

fail=0
compare() {  # expected actual label
  if ! cmp -s "$1" "$2"; then
    fail=1
    line=$(cmp "$1" "$2" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
    [ -z "$line" ] && line=$(( $(wc -l < "$1") + 1 ))
    echo "$3 differs at line $line:"
    echo "  expected: $(sed -n "${line}p" "$1" | cat -A | cut -c1-200)"
    echo "  actual:   $(sed -n "${line}p" "$2" | cat -A | cut -c1-200)"
  fi
}

compare "$dir/$name.screen" "$work/.screen" screen
if [ -f "$dir/$name.print" ]; then
  touch "$work/LPT1"
  compare "$dir/$name.print" "$work/LPT1" printer
elif [ -s "$work/LPT1" ]; then
  echo "printer: unexpected output"; fail=1
fi
for want in "$dir/$name".out.*; do
  [ -e "$want" ] || continue
  file=${want##*.out.}
  if [ -f "$work/$file" ]; then compare "$want" "$work/$file" "file $file"
  else echo "file $file: not written"; fail=1; fi
done
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"; fail=1
fi
if [ -n "${KEEP_TRANSCRIPT:-}" ]; then
  mkdir -p "$KEEP_TRANSCRIPT" && cp -r "$work/." "$KEEP_TRANSCRIPT/"
fi
exit $fail
