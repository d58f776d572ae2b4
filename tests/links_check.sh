#!/usr/bin/env bash
# Links planted at the names VANDO writes (as anyone who can write into a
# shared output folder could): a plan's CSV copies, printer copies, charts
# and database, the merge's output, the import's tree lists, the dialogue's
# save, RUNOPT.DEF, ECON.DEF, guide pictures and charts, --init. Each link is replaced or refused, and what it
# points at stays as it was. The dialogue's printer and --csv files are
# appended to through a link by design (a printer may be a device or a pipe).
#   links_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$(cd "$1" && pwd)/vando src=$(cd "$2" && pwd)
. "$src/tests/check_helpers.sh"
theirs=$work/theirs
mkdir -p "$theirs/folder"
echo theirs > "$theirs/file"
echo theirs > "$theirs/folder/file"
# Run options with the printer on (option G, columns 43-49).
sed '1s/^\(.\{42\}\).\{7\}/\1      1/' "$src/data/RUNOPT.DEF" > "$theirs/options"
# Every name, size, time and byte of their files.
snapshot() { (cd "$theirs" && find . -printf '%p %y %s %T@\n' | LC_ALL=C sort && cat file folder/file options); }
before=$(snapshot)
untouched() { [ "$(snapshot)" = "$before" ] || { echo "their files changed:"; snapshot; return 1; }; }
plain() { [ -f "$1" ] && [ ! -L "$1" ]; }
no_temporaries() { [ -z "$(ls -A "$1" | grep -E '^\.vando-[A-Za-z0-9]{6}$')" ]; }

# A plan of two stands with every output, links at the names it writes: the
# fixed temporary names the CSV copies once went through, a CSV copy, a
# printer copy, a stand's charts folder and the folder they are drawn in.
p=$work/plan
mkdir -p "$p/stands" "$p/csv" "$p/printer" "$p/charts"
cp "$src"/data/ROVOZED.DAT "$src"/data/RUNOPT.DEF "$src"/data/ECON.DEF "$p/"
cp "$src"/data/OAKHICK.DAT "$src"/data/SLPINE.DAT "$p/stands/"
{ cat "$src/tests/fixtures/plan/thin_econ.toml"
  printf '[output]\ncsv = "csv"\nprinter = "printer"\ncharts = "charts"\n'; } > "$p/plan.toml"
for t in CONDITIONS VOLUMES SUMMARY CASHFLOW NPVPROFILE PERFORMANCE SENSITIVITY RISK; do
  ln -s "$theirs/file" "$p/csv/.$t.CSV.part"
done
ln -s "$theirs/file" "$p/csv/SUMMARY.CSV"
ln -s "$theirs/file" "$p/printer/OAKHICK.DAT.LPT1"
ln -s "$theirs/folder" "$p/charts/OAKHICK.DAT"
ln -s "$theirs/folder" "$p/charts/.SLPINE.DAT.drawing"
"$bin" run "$p/plan.toml" > "$work/out" 2> "$work/err"
check "the plan runs: $(cat "$work/err")" test $? = 0
check "a plan writes through no link" untouched
check "the CSV copy replaces the link" plain "$p/csv/SUMMARY.CSV"
check "the CSV copy holds the rows" grep -q '"BEFORE"\|,BEFORE,' "$p/csv/SUMMARY.CSV"
check "the printer copy replaces the link" plain "$p/printer/OAKHICK.DAT.LPT1"
check "the printer copy holds the reports" grep -q 'REPORT FOR STAND "OAKHICK "' "$p/printer/OAKHICK.DAT.LPT1"
for s in OAKHICK SLPINE; do
  check "$s's charts replace the link" test -d "$p/charts/$s.DAT" -a ! -L "$p/charts/$s.DAT"
  check "$s's charts are drawn" test -s "$p/charts/$s.DAT/$s-2044-stocking.svg"
done
check "no drawing folder is left" test ! -e "$p/charts/.SLPINE.DAT.drawing"
check "no temporary is left in csv" no_temporaries "$p/csv"
check "no temporary is left in printer" no_temporaries "$p/printer"

# A database, or its journal, at a link is refused and named.
for name in linked.sqlite wal.sqlite-wal; do
  ln -s "$theirs/$name" "$p/$name"
  "$bin" run "$p/plan.toml" --database "$p/${name%-wal}" > /dev/null 2> "$work/err"
  check "a database at a link ($name) ends with status 1" test $? = 1
  check "a database at a link ($name) is named" grep -q "\"$p/$name\" is a link, and a database is not written through a link" "$work/err"
done
check "no database is written through a link" untouched
# The merge's output likewise.
"$bin" run "$p/plan.toml" --shard 1/1 --database "$p/shard.sqlite" > /dev/null 2>&1
ln -s "$theirs/merged.sqlite" "$p/merged.sqlite"
"$bin" merge "$p/merged.sqlite" "$p/shard.sqlite" > /dev/null 2> "$work/err"
check "a merge into a link ends with status 1" test $? = 1
check "a merge into a link is named" grep -q "is a link, and a database is not written through a link" "$work/err"
check "a merge writes through no link" untouched

# The import replaces a link with --force, whatever it points at.
i=$work/import
mkdir -p "$i/out"
cp "$src"/tests/fixtures/import/TREES.CSV "$src"/tests/fixtures/import/STANDS.CSV "$src/data/ROVOZED.DAT" "$i/"
ln -s "$theirs/file" "$i/out/NORTH_40.DAT"
ln -s /dev/null "$i/out/PINE_7.DAT"
(cd "$i" && "$bin" import TREES.CSV --stands STANDS.CSV --out out > out.txt 2>&1)
check "without --force a link is kept" test $? = 1 -a -L "$i/out/NORTH_40.DAT" -a -L "$i/out/PINE_7.DAT"
(cd "$i" && "$bin" import TREES.CSV --stands STANDS.CSV --out out --force > out.txt 2>&1)
check "with --force both links are replaced: $(cat "$i/out.txt")" test $? = 0
check "the tree lists replace the links" plain "$i/out/NORTH_40.DAT"
check "the tree lists replace the links" plain "$i/out/PINE_7.DAT"
check "an import writes through no link" untouched

# The dialogue: RUNOPT.DEF and a saved tree list at links are replaced; its
# printer and --csv files are appended to through theirs.
d=$work/dialogue
mkdir -p "$d" "$work/printer"
cp "$src"/data/ROVOZED.DAT "$src"/data/ECON.DEF "$src"/data/OAKHICK.DAT "$d/"
ln -s "$theirs/options" "$d/RUNOPT.DEF"
ln -s "$theirs/file" "$d/SAVED.DAT"
echo "EARLIER PRINTOUT" > "$work/printer/lpt"
ln -s "$work/printer/lpt" "$d/LPT1"
ln -s "$work/printer/conditions" "$d/CONDITIONS.CSV"
# The printer's top-of-page pause and no comments; the save before the end.
sed 's/^Z$/Z\n\nN/; s/^3$/1\nSAVED.DAT\nY\n\n3/' "$src/tests/batch/oakhick_2cycles.keys" > "$d/keys"
(cd "$d" && timeout 60 "$bin" --csv < keys > screen 2>&1)
check "the dialogue ends normally" grep -q "VANDO HAS ENDED NORMALLY." "$d/screen"
check "RUNOPT.DEF replaces the link" plain "$d/RUNOPT.DEF"
check "the saved list replaces the link" plain "$d/SAVED.DAT"
check "the saved list is the stand's" grep -q "^   1 " "$d/SAVED.DAT"
check "the dialogue writes through no link" untouched
check "the printer is appended to through its link" grep -q "EARLIER PRINTOUT" "$work/printer/lpt"
check "the printer is appended to through its link" grep -q 'REPORT FOR STAND "OAKHICK "' "$work/printer/lpt"
check "a --csv file is appended to through its link" grep -q "BEFORE\|INITIAL" "$work/printer/conditions"
# ECON.DEF, a guide's picture and a chart at links: ECON.DEF's link is
# replaced; a picture or chart goes to the next free name, beside links
# even to nothing, and what they point at stays as it was.
e=$work/econ
mkdir -p "$e"
cp -r "$src/tests/fixtures/base/." "$src/tests/fixtures/econ/." "$e/"
cp "$e/ECON.DEF" "$theirs/econ" && before=$(snapshot)
ln -sf "$theirs/econ" "$e/ECON.DEF"
(cd "$e" && timeout 60 "$bin" < "$src/tests/transcripts/econ_menu.keys" > screen 2>&1)
check "the economics menu ends normally" grep -q "VANDO HAS ENDED NORMALLY." "$e/screen"
check "ECON.DEF replaces the link" plain "$e/ECON.DEF"
check "ECON.DEF is the menu's" cmp -s "$e/ECON.DEF" "$src/tests/transcripts/econ_menu.out.ECON.DEF"
check "the economics menu writes through no link" untouched
g=$work/guide
mkdir -p "$g"
cp -r "$src/tests/fixtures/base/." "$src/tests/fixtures/xtrans/." "$g/"
ln -s "$theirs/file" "$g/oak-guide-2000.png"
ln -s "$theirs/nothing" "$g/oak-guide-2000-2.png"
(cd "$g" && timeout 60 "$bin" < "$src/tests/transcripts/xtrans_guide.keys" > screen 2>&1)
check "the guide's picture takes the next free name" grep -q "Stocking guide picture: oak-guide-2000-3.png" "$g/screen"
check "the guide's picture is whole" test -s "$g/oak-guide-2000-3.png"
c=$work/charts
mkdir -p "$c"
cp "$src"/data/ROVOZED.DAT "$src"/data/RUNOPT.DEF "$src"/data/ECON.DEF "$src"/data/OAKHICK.DAT "$c/"
ln -s "$theirs/file" "$c/OAKHICK-2044-stocking.png"
ln -s "$theirs/nothing" "$c/OAKHICK-2044-density.svg"
(cd "$c" && timeout 60 "$bin" --charts < "$src/tests/batch/oakhick_2cycles.keys" > screen 2>&1)
check "a chart beside a link takes the next free name" grep -q "Chart written: OAKHICK-2044-stocking-2.png" "$c/screen"
check "a chart beside a link to nothing takes the next free name" grep -q "Chart written: OAKHICK-2044-density-2.svg" "$c/screen"
check "pictures and charts write through no link" untouched

# A printer that is a named pipe still takes the printout.
f=$work/fifo
mkdir -p "$f"
cp "$src"/data/ROVOZED.DAT "$src"/data/ECON.DEF "$src"/data/OAKHICK.DAT "$f/"
cp "$theirs/options" "$f/RUNOPT.DEF"
echo earlier > "$f/SAVED.DAT"
mkfifo "$f/LPT1"
cat "$f/LPT1" > "$work/fifo.got" &
reader=$!
(cd "$f" && timeout 60 "$bin" < "$d/keys" > screen 2>&1)
check "with LPT1 a named pipe the dialogue ends normally" grep -q "VANDO HAS ENDED NORMALLY." "$f/screen"
wait $reader
check "the pipe takes the printout" grep -q 'REPORT FOR STAND "OAKHICK "' "$work/fifo.got"

# --init keeps a link, even one to nothing, and names what it cannot copy.
n=$work/init
mkdir -p "$n"
ln -s "$theirs/options" "$n/RUNOPT.DEF"
ln -s "$theirs/nothing" "$n/SLPINE.DAT"
(cd "$n" && "$bin" --init > out.txt 2> err.txt)
check "--init with a link to nothing ends with status 1" test $? = 1
check "--init names the link to nothing" grep -q "SLPINE.DAT: File exists" "$n/err.txt"
check "--init keeps the link to a file" grep -q "^Kept   RUNOPT.DEF" "$n/out.txt"
check "--init writes through no link" untouched
exit $fail
