#!/usr/bin/env bash
# Builds VANDO and starts it in the working folder run/, seeded with the
# shipped default data wherever a file is missing (your RUNOPT.DEF, ECON.DEF,
# saved tree lists and printer file LPT1 survive from one run to the next).
# The program is then build/vando; ./run.sh ARGS passes ARGS to it
# (./run.sh serve, ./run.sh import ...), in run/.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
say() { echo "run.sh: $*" >&2; }
say "checking the packages VANDO needs (scripts/setup.sh)"
bash "$top/scripts/setup.sh"
say "configuring the build in build/"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
say "building build/vando (a minute or two the first time)"
cmake --build "$top/build" --target vando vando_cairo vando_serve -j"$(nproc)" >/dev/null
mkdir -p "$top/run"
for f in "$top"/data/*; do
  [ -f "$f" ] && [ ! -e "$top/run/$(basename "$f")" ] && cp "$f" "$top/run/"
done
say "starting build/vando in run/"
cd "$top/run" && exec "$top/build/vando" "$@"
