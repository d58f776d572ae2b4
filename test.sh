#!/usr/bin/env bash
# Builds VANDO with its tests and runs every test (unit tests, golden
# transcripts, calibration checks).  With --sanitize the build uses
# AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
bash "$top/scripts/setup.sh"
dir=$top/build
args=()
if [ "${1:-}" = --sanitize ]; then
  dir=$top/build-sanitize
  args=(-DVANDO_SANITIZE=ON -DVANDO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S "$top" -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
