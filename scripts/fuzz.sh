#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs
# each for SECONDS (default 60), one after another, seeded from the test
# fixtures and fuzz/seeds/. Inputs found along the way gather in
# build-fuzz/corpus/TARGET; a crash, a sanitizer report, a timeout or a
# broken invariant is written to build-fuzz/findings/ and makes the script
# fail.
#   scripts/fuzz.sh [SECONDS] [TARGET...]    TARGET: species_table tree_list
#                                             run_options econ_defaults whole_program
#                                             import import_database plan
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(species_table tree_list run_options econ_defaults whole_program import import_database plan)

bash "$top/scripts/setup.sh" || exit 1
build=$top/build-fuzz
cmake -S "$top" -B "$build" -DVANDO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$build" -j4 >/dev/null || { cmake --build "$build" -j1 2>&1 | tail -20; exit 1; }

# The targets' working folders are written for every input: memory is
# faster. They live in a folder of this run, removed at the end (a target
# that stops at its time limit or on a finding cannot remove its own).
base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
TMPDIR=$(mktemp -d "$base/vando-fuzz-run.XXXXXX") || exit 1
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
fixtures=$top/tests/fixtures
# The seeds of one target: fixture files of its kind, then fuzz/seeds/TARGET.
seed() {
  local dir=$build/seeds/$1
  rm -rf "$dir" && mkdir -p "$dir"
  case $1 in
    species_table) for f in "$fixtures"/*/ROVOZED.DAT; do
                     cp "$f" "$dir/$(basename "$(dirname "$f")").DAT"; done ;;
    tree_list)     for f in "$fixtures"/*/*.DAT; do
                     [ "$(basename "$f")" = ROVOZED.DAT ] || cp "$f" "$dir/"; done ;;
    run_options)   for f in "$fixtures"/*/RUNOPT.DEF "$top"/tests/transcripts/*.out.RUNOPT.DEF; do
                     [ -f "$f" ] && cp "$f" "$dir/$(echo "$f" | md5sum | cut -c1-12)"; done ;;
    econ_defaults) for f in "$fixtures"/*/ECON.DEF "$top"/tests/transcripts/*.out.ECON.DEF "$top"/data/ECON.DEF; do
                     [ -f "$f" ] && cp "$f" "$dir/$(echo "$f" | md5sum | cut -c1-12)"; done ;;
    # A byte that picks the defaults, a cruise, its stands after a line "%%".
    import)        { printf '\001'; cat "$fixtures"/import/TREES.CSV; printf '%%%%\n'; cat "$fixtures"/import/STANDS.CSV; } \
                     > "$dir/cruise" ;;
    # Also plans nested 131,000 levels deep (262 KB), by a table name and
    # by a dotted key, which once overflowed the TOML library's stack.
    plan)          cp "$fixtures"/plan/*.toml "$dir/"
                   python3 -c 'import sys; n = 131000
open(sys.argv[1], "w").write("stands = [\"OAKHICK.DAT\"]\n[" + ".".join(["a"] * n) + "]\n")
open(sys.argv[2], "w").write("stands = [\"OAKHICK.DAT\"]\nx." + ".".join(["a"] * n) + " = 1\n")' \
                     "$dir/deep-table.toml" "$dir/deep-key.toml" ;;
    # A transcript's keys, after the byte that picks its fixture set.
    whole_program) for k in "$top"/tests/transcripts/*.keys; do
                     n=$(basename "$k" .keys) set=0
                     s=$(cat "$top/tests/transcripts/$n.seed" 2>/dev/null)
                     case " $s " in
                       *" manage "*) set=1 ;; *" econ "*) set=2 ;;
                       *" xtrans "*) set=3 ;; *" ingrowth "*) set=4 ;;
                     esac
                     { printf '%s' "$set"; cat "$k"; } > "$dir/$n"; done ;;
  esac
  [ -d "$top/fuzz/seeds/$1" ] && cp "$top/fuzz/seeds/$1"/* "$dir/" 2>/dev/null
  echo "$dir"
}

status=0
for t in "${targets[@]}"; do
  bin=$build/fuzz/${t}_fuzz
  [ -x "$bin" ] || { echo "no fuzz target $t"; status=1; continue; }
  seeds=$(seed "$t")
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  dict=()
  [ -f "$top/fuzz/$t.dict" ] && dict=(-dict="$top/fuzz/$t.dict")
  log=$build/findings/$t.log
  # A plan reaches past the deep seeds; the other inputs stay small.
  max_len=32768
  [ "$t" = plan ] && max_len=300000
  # Paths are absolute: the targets work in a temporary folder of their own.
  "$bin" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
         -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$findings/" \
         "$corpus" "$seeds" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$t: ${runs:-?} inputs in ${seconds}s, exit status $rc"
  if [ $rc -ne 0 ]; then
    status=1
    grep -E "FINDING|ERROR|SUMMARY|first:|second:|runtime error" "$log" | head -8
    ls "$findings"
  fi
done
exit $status
