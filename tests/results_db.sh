# Sourced by the checks of sharded plan runs: a folder with a plan over the
# sample stands, and a database's rows in a form by which two databases of
# one run can be compared.

# plan_folder DIR SOURCE_DIR: the species table, in stands/ the three sample
# stands and a second of each, named NAME2 and ten years older, so that every
# one of three or four shards gets stands and no two stands have the same
# rows; a tree list that cannot be read, BADREC.DAT, whose stand fails
# (first in the sorted list: shard 1's); and tests/fixtures/shards' plan.toml
# over them.
plan_folder() {
  local dir=$1 src=$2 s
  mkdir -p "$dir/stands"
  cp "$src/data/ROVOZED.DAT" "$src/data/RUNOPT.DEF" "$src/data/ECON.DEF" "$dir/"
  for s in OAKHICK SLPINE MIXEDHW; do
    cp "$src/data/$s.DAT" "$dir/stands/$s.DAT"
    # Stand name in columns 17-24, age in 33-40.
    awk 'NR == 1 { n = substr($0, 17, 8); sub(/ +$/, "", n)
                   $0 = substr($0, 1, 16) sprintf("%-8s", substr(n, 1, 7) "2") \
                        substr($0, 25, 8) sprintf("%8d", substr($0, 33, 8) + 10) substr($0, 41) }
         { print }' "$src/data/$s.DAT" > "$dir/stands/${s}2.DAT"
  done
  cp "$src/tests/fixtures/base/BADREC.DAT" "$dir/stands/"
  cp "$src/tests/fixtures/shards/plan.toml" "$dir/plan.toml"
}

# db_rows DB: every table's rows, the runs by run_id and every other table's
# by run_id and stand key (the tract's tables by run_id), each stand's rows
# in the order they were written,
# fields quoted by type (1.5 and '1.5' differ). Left out: what a merge
# cannot keep, runs.started, runs.finished and stands.seconds.
db_rows() {
  local db=$1 t cols order
  for t in $(sqlite3 "$db" "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"); do
    cols=$(sqlite3 "$db" "SELECT group_concat('\"' || name || '\"', ', ') FROM pragma_table_info('$t')
      WHERE NOT ('$t' = 'runs' AND name IN ('started', 'finished'))
        AND NOT ('$t' = 'stands' AND name = 'seconds')")
    order="run_id, stand_key, rowid"
    [ "$t" = runs ] && order=run_id
    case $t in tract_*) order="run_id, rowid" ;; esac  # the whole run's, keyed by no stand
    echo "== $t: $cols"
    sqlite3 -quote "$db" "SELECT $cols FROM \"$t\" ORDER BY $order"
  done
}

# rows_of DB TABLE: how many rows the table holds.
rows_of() { sqlite3 "$1" "SELECT count(*) FROM \"$2\""; }
