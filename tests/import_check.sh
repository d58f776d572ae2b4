#!/usr/bin/env bash
# vando import on a small cruise of two stands (prism and fixed plots): the
# files it writes, its exit statuses, --force, and a written list read back
# by a scripted projection of the interactive program.
#   import_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$1/vando src=$2
fixture=$src/tests/fixtures/import
. "$src/tests/check_helpers.sh"
cd "$work"
cp "$src"/data/ROVOZED.DAT "$src"/data/RUNOPT.DEF "$src"/data/ECON.DEF .
cp "$fixture"/TREES.CSV "$fixture"/STANDS.CSV .

# Worked by hand:
#   North 40, prism BAF 10, 3 plots (the plots its trees name); a tree
#   stands for 10 / (0.005454 DBH^2) / 3 trees per acre:
#     802  8.0 in x 3: 28.6487   802 12.0 in x 1: 4.2441
#     833 16.0 in x 1:  2.3873   762 10.0 in x 3: 18.3352
#     53.6153 trees per acre; basal area 8 trees x 10 / 3 = 26.667
#   Pine 7, fixed plots of 0.1 acre, 4 plots: a tree stands for 2.5:
#     131 6.0 x 5: 12.5   131 10.0 x 2: 5.0   110 8.0 x 1: 2.5
#     20.0 trees per acre; basal area (12.5 x 36 + 5 x 100 + 2.5 x 64)
#     x 0.005454 = 6.0539
near() {  # value expected tolerance
  awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'
}
run() { "$bin" import "$@" > out 2> err; echo $? > rc; }
rc() { [ "$(cat rc)" = "$1" ] || { echo "exit status $(cat rc), not $1"; cat out err; return 1; }; }

run TREES.CSV --stands STANDS.CSV
check "a clean cruise exits 0" rc 0
check "both files written" test -f NORTH_40.DAT -a -f PINE_7.DAT
check "the summary names each file" grep -q "North 40 .*NORTH_40.DAT" out
check "the summary names each file" grep -q "Pine 7 .*PINE_7.DAT" out
row() { awk -v id="$1" 'index($0, id) == 1 { n = split(substr($0, length(id) + 1), f, " "); print f['"$2"'] }' out; }
check "North 40 trees per acre as worked by hand" near "$(row 'North 40' 2)" 53.6153 0.05
check "North 40 basal area as worked by hand" near "$(row 'North 40' 3)" 26.667 0.05
check "Pine 7 trees per acre as worked by hand" near "$(row 'Pine 7' 2)" 20.0 0.05
check "Pine 7 basal area as worked by hand" near "$(row 'Pine 7' 3)" 6.0539 0.05
check "the header line of the file" grep -q "^Smith farm      North 40    2024      60      20       0       4$" NORTH_40.DAT
cp NORTH_40.DAT first.DAT

# Files that exist are kept without --force, replaced with it.
echo "kept" > PINE_7.DAT
run TREES.CSV --stands STANDS.CSV
check "existing files make exit status 1" rc 1
check "an existing file is named" grep -q "PINE_7.DAT exists and is not replaced (--force replaces it)" err
check "an existing file is kept" grep -qx kept PINE_7.DAT
run TREES.CSV --stands STANDS.CSV --force
check "--force replaces" rc 0
check "--force writes the same list" cmp -s first.DAT NORTH_40.DAT
check "--force writes the same list" grep -q "^   3   1 131  10.0   0.0     5.0   1  20$" PINE_7.DAT

# The written list read back and projected one cycle by the program.
"$bin" < "$fixture/projection.keys" > screen 2>&1
status=$?
check "the projection ends normally" test $status -eq 0
check "the projection ends normally" grep -q "VANDO HAS ENDED NORMALLY." screen
check "the program reads the import's totals" grep -q "TREE LIST HAS   4 TREES, TPA=  53.6, BATOT=  26.7" screen
check "a cycle is grown" grep -q 'REPORT FOR STAND "North 40".   YEAR= 2034.  AFTER PROJECTION CYCLE' screen

# A bad stand beside a good one, in a file with a byte-order mark, CR LF
# and a quoted field holding a comma: the good one written, the bad named.
mkdir bad
printf '\xEF\xBB\xBFStand,Species,DBH,TPA\r\n"Good, one",802,10.0,20\r\nBad,802,abc,20\r\nBad,802,12.0,20\r\n' > bad/T.CSV
run bad/T.CSV --out bad/out --year 2024 --age 50 --site-group 20 --site-index 65
check "a refused stand makes exit status 1" rc 1
check "the bad field is named" grep -q '^T.CSV, line 3, column DBH: "abc" is not a number$' err
check "the good stand is written" test -f bad/out/GOOD_ONE.DAT
check "no file for the bad stand" test ! -e bad/out/BAD.DAT
check "the bad stand is shown refused" grep -q "^Bad  *refused$" out

# Stand ids reach the terminal escaped (ESC, C1 controls, direction
# overrides), and figures too wide for their columns still stand apart.
printf 'stand,species,dbh,tpa\n"E\033[31mSC",802,10,5\n"A\302\233B\342\200\256C",802,10,5\nHUGE,802,999.9,99999.9\n' > odd.CSV
run odd.CSV --out odd --year 2024 --age 50 --site-group 20 --site-index 65 --max-basal-area 1e9 --max-trees 1e6
check "no escape character reaches the terminal" sh -c "! grep -q \"\$(printf '\033')\" out err"
check "no C1 control reaches the terminal" sh -c "! LC_ALL=C grep -q \"\$(printf '\302\233')\" out err"
check "no direction override reaches the terminal" sh -c "! LC_ALL=C grep -q \"\$(printf '\342\200\256')\" out err"
check "the refused id is shown escaped" grep -qF 'E\x1B[31mSC' out
check "C1 and overrides are shown escaped" grep -qF 'A\u{009B}B\u{202E}C' out
check "huge figures stand apart" awk '$1 == "HUGE" { ok = NF == 6 && $4 == "545290368.0" } END { exit !ok }' out

# A whole file wrong, or the command line: exit status 2, nothing written.
: > empty.CSV
run empty.CSV --out none
check "an empty file exits 2" rc 2
check "an empty file is named" grep -q "empty.CSV: the file is empty" err
check "nothing is written for it" test ! -e none
printf 'stand,species\nA,802\n' > nodbh.CSV
run nodbh.CSV --out none --year 2024 --age 50 --site-group 20 --site-index 65 --baf 10
check "a missing column exits 2" rc 2
check "the missing column is named" grep -q "the header has no column dbh" err
run TREES.CSV --stands STANDS.CSV --bogus
check "an unknown option exits 2" rc 2
run missing.CSV
check "a missing file exits 2" rc 2
run TREES.CSV --baf 10 --plot-acres 0.1
check "both factors on the command line exit 2" rc 2
run TREES.CSV --year 20x4
check "a bad figure on the command line exits 2" rc 2
# One stand of N records (one per tenth of an inch), as a cruise.
big() { echo "stand,species,dbh,tpa"; awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "Big,802,%.1f,2\n", 5 + i / 10 }'; }
big 1 > small.CSV
big 150 > big.CSV
flags="--year 2024 --age 50 --site-group 20 --site-index 65 --max-basal-area 1000"
temporaries() { ls -A "$1" | grep -E '^\.vando-[A-Za-z0-9]{6}$'; }
# A forced import on a file system without a free inode or block: the list
# it would replace stays whole (it was once rewritten in place and cut to
# the 4096 bytes of its one block) and the cause is named.
if small_fs "$work/full" size=64k,nr_inodes=8; then
  run small.CSV --out "$work/full" $flags
  check "the small list is written" rc 0
  cp "$work/full/BIG.DAT" old.DAT
  fill_fs "$work/full"
  run big.CSV --out "$work/full" --force $flags
  check "a forced import on a full disk exits 1" rc 1
  check "the full disk is named" grep -q "^$work/full/BIG.DAT cannot be written: No space left on device; stand Big is not written$" err
  check "the list it would replace stays whole" cmp -s old.DAT "$work/full/BIG.DAT"
fi
# An import killed while it writes (here by a file-size limit) leaves its
# temporary; the next import needs no --force and removes it.
mkdir killed
{ (ulimit -f 1; exec "$bin" import big.CSV --out killed $flags) > /dev/null 2>&1; } 2> /dev/null
check "the import is killed part way, leaving its temporary" test -n "$(temporaries killed)"
check "the killed import leaves no tree list" test ! -e killed/BIG.DAT
run big.CSV --out killed $flags
check "the next import needs no --force" rc 0
check "the next import removes the temporary" test -z "$(temporaries killed)"
check "the next import writes the list" grep -q "^ 150 " killed/BIG.DAT

"$bin" import --help > out 2>&1
check "import --help" grep -q "^Usage: vando import TREES.CSV" out
check "import --help names the database" grep -q "^       vando import --database FILE.db" out
check "import --help lists the other names of a column" grep -q "^  plot  *point, pt, plot_id, plot_no" out
check "import --help fits 80 columns" awk 'length($0) > 79 { exit 1 }' out
run TREES.CSV --tables plot
check "--tables without --database exits 2" rc 2

# A cruise keyed as foresters key it: the plot column headed Point, the
# plots Points, alpha codes and names, percent crowns, status letters; a
# column not read is named; the cruise statistics go to CRUISE.CSV, which
# is kept as the tree lists are.
mkdir oz && cd oz || exit 1
cp "$src"/data/ROVOZED.DAT "$src"/data/SPECIES-NAMES.CSV .
printf 'Stand,Point,Spp,DBH,Tally,Crown %%,Status,Notes\nOZ-1,1,WO,12.0,2,35,L,\nOZ-1,2,shortleaf pine,10.0,3,,L,\nOZ-1,3,BO,14.0,1,,D,snag\n' > T.CSV
printf 'Stand,Tract,Year,Age,Site_Group,SI,BAF,Points\nOZ-1,Ozark tract,2024,70,20,60,10,3\n' > S.CSV
run T.CSV --stands S.CSV
check "a forester's cruise exits 0" rc 0
check "the column not read is named" grep -qx "T.CSV: columns not read: Notes" out
# BAF 10 on 3 points: 5 standing trees x 10 / 3 = 16.667 sq ft
check "its basal area as worked by hand" near "$(awk '$1 == "OZ-1" { print $4 }' out)" 16.667 0.05
check "CRUISE.CSV is written" grep -q "^Ozark tract,OZ-1,2024,OZ-1,OZ-1.DAT,3,ba_sqft,16.6667," CRUISE.CSV
check "the statistics are shown" grep -q "^  basal area, sq ft      16.7" out
rm OZ-1.DAT
run T.CSV --stands S.CSV
check "CRUISE.CSV is not replaced without --force" grep -q "^CRUISE.CSV exists and is not replaced (--force replaces it); the cruise statistics are not written" err
check "a CRUISE.CSV kept makes exit status 1" rc 1
run T.CSV --stands S.CSV --force
check "--force replaces CRUISE.CSV" rc 0
cd .. || exit 1

# Every refusal is named, one line per column, value and rule: never cut.
{ echo stand,species,dbh,tpa; for i in $(seq 1 30); do echo "A,802,${i}x,5"; done
  for i in $(seq 1 40); do echo "A,XO,10,5"; done; } > many.CSV
run many.CSV --out none --year 2024 --age 50 --site-group 20 --site-index 65
check "thirty bad values make thirty-one messages" test "$(wc -l < err)" -eq 31
check "no message is cut" sh -c '! grep -q "more messages" err'
check "a value on many lines is counted" grep -q '^many.CSV, 40 lines (32, 33, 34, 35, 36, ...), column species: "XO" is not' err

# An inventory database: read, never changed.
if command -v sqlite3 > /dev/null; then
  sqlite3 fia.db "CREATE TABLE FVS_StandInit (STAND_ID, INV_YEAR, AGE, SITE_SPECIES, SITE_INDEX, BASAL_AREA_FACTOR, INV_PLOT_SIZE, BRK_DBH, NUM_PLOTS);
    INSERT INTO FVS_StandInit VALUES ('29001', 2019, 55, 802, 65, 10, NULL, NULL, 2);
    CREATE TABLE FVS_TreeInit (STAND_ID, PLOT_ID, TREE_ID, TREE_COUNT, HISTORY, SPECIES, DIAMETER, CRRATIO, TREEVALUE);
    INSERT INTO FVS_TreeInit VALUES ('29001', 1, 1, 2, 1, 'WO', 10.0, 45, 2);
    INSERT INTO FVS_TreeInit VALUES ('29001', 2, 1, 1, 1, 'QUVE', 12.0, 5, 2);"
  cp fia.db fia.copy
  run --database fia.db --out dbout
  check "a database imports with exit 0" rc 0
  check "the database is unchanged" cmp -s fia.db fia.copy
  check "nothing is left beside the database" test ! -e fia.db-journal -a ! -e fia.db-wal -a ! -e fia.db-shm
  # BAF 10 on 2 points: 3 trees x 10 / 2 = 15 sq ft
  check "the database stand's basal area" near "$(awk '$1 == "29001" { print $4 }' out)" 15.0 0.05
  check "the database stand's tree list" test -f dbout/29001.DAT
  run --database fia.db TREES.CSV
  check "--database with TREES.CSV exits 2" rc 2
fi
"$bin" --help > out 2>&1
check "vando --help names import" grep -q "vando import" out
exit $fail
