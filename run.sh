#!/usr/bin/env bash
# Builds VANDO and starts it in the working folder run/, seeded with the
# shipped default data wherever a file is missing (your RUNOPT.DEF, ECON.DEF,
# saved tree lists and printer file LPT1 survive from one run to the next).
set -eu
top=$(cd "$(dirname "$0")" && pwd)
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" --target vando -j"$(nproc)" >/dev/null
mkdir -p "$top/run"
for f in "$top"/data/*; do
  [ -e "$top/run/$(basename "$f")" ] || cp "$f" "$top/run/"
done
cd "$top/run" && exec "$top/build/vando"
