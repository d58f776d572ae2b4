#!/usr/bin/env bash
# The default growth coefficients must keep the reference stands inside
# their target ranges on every build.   growth_calibration_check.sh BUILD_DIR SOURCE_DIR
set -u
tool=$1/calibrate_growth
if [ ! -x "$tool" ]; then
  echo "calibrate_growth not built in $1"; exit 1
fi
"$tool" "$2" || exit 1

# A crown model that flatters unmeasured crowns must be caught, and only the
# build whose crowns are all unmeasured can catch it in the cove stand: its
# measured crowns keep their own codes. Yellow-poplar's crown c1 raised by 60 %.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk '/^CROWN RATIO MODEL/ { at = NR + 2 + 12 }
     NR == at { $1 = $1 * 1.6; printf "%12s%12s%12s%12s\n", $1, $2, $3, $4; next }
     { print }' "$2/data/ROVOZED.DAT" > "$work/ROVOZED.DAT"
"$tool" "$2" "$work/ROVOZED.DAT" > "$work/out"
status=$?
if [ "$status" != 1 ]; then
  echo "flattering crowns: exit status $status, expected 1"; exit 1
fi
if ! grep -Eq '^T19 .* b3 +-[0-9.]+ +OUT OF RANGE$' "$work/out"; then
  echo "flattering crowns: T19 not reported out of range on build 3:"
  grep '^T19' "$work/out"; exit 1
fi
if ! awk '/^T19 / { exit !($(NF-8) >= 50 && $(NF-8) <= 110 && $(NF-7) >= 50 && $(NF-7) <= 110 &&
                         $(NF-6) >= 50 && $(NF-6) <= 110) }' "$work/out"; then
  echo "flattering crowns: T19 out of range on a build with measured crowns too:"
  grep '^T19' "$work/out"; exit 1
fi
exit 0
