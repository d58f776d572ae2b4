# Sourced by the checks of plan runs (after $bin, $src and $work are set).

# sample_plan DIR: the species table, RUNOPT.DEF, ECON.DEF and in stands/
# sixty stands, the three samples under twenty names each.
sample_plan() {
  local i s
  mkdir -p "$1/stands"
  cp "$src"/data/ROVOZED.DAT "$src"/data/RUNOPT.DEF "$src"/data/ECON.DEF "$1/"
  for i in $(seq 10 29); do
    for s in OAKHICK SLPINE MIXEDHW; do cp "$src/data/$s.DAT" "$1/stands/$s$i.DAT"; done
  done
}

# run_until SIGNAL DB ARGS...: vando run ARGS in the background, sent SIGNAL
# once DB records 5 stands; its output in $work/run.out and $work/run.err,
# its exit status returned.
run_until() {
  local sig=$1 db=$2 pid n
  shift 2
  "$bin" run "$@" > "$work/run.out" 2> "$work/run.err" &
  pid=$!
  for _ in $(seq 500); do
    n=$(sqlite3 "$db" "SELECT count(*) FROM stands" 2>/dev/null || echo 0)
    [ "${n:-0}" -ge 5 ] && break
    sleep 0.01
  done
  kill -"$sig" $pid 2>/dev/null
  wait $pid 2>/dev/null
}
