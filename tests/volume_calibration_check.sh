#!/usr/bin/env bash
# Single-tree volumes of the main species from the default species table
# must stay inside their target ranges.
#   volume_calibration_check.sh BUILD_DIR SOURCE_DIR
set -u
tool=$1/calibrate_volumes
if [ ! -x "$tool" ]; then
  echo "calibrate_volumes not built in $1"; exit 1
fi
"$tool" "$2"
