#!/usr/bin/env bash
# The default growth coefficients must keep the reference stands inside
# their target ranges.   growth_calibration_check.sh BUILD_DIR SOURCE_DIR
set -u
tool=$1/calibrate_growth
if [ ! -x "$tool" ]; then
  echo "calibrate_growth not built in $1"; exit 1
fi
"$tool" "$2"
