#!/usr/bin/env bash
# The command line, --init and an installed program.
#   install_check.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
bin=$build/vando
. "$src/tests/check_helpers.sh"

# Flags that stop at once, and one the program does not know.
"$bin" --help > "$work/help" 2>&1; check "--help exits 0" test $? = 0
check "--help names --init" grep -q -- "--init" "$work/help"
check "--help names --charts" grep -q -- "--charts" "$work/help"
"$bin" --version > "$work/version" 2>&1; check "--version exits 0" test $? = 0
check "--version says VANDO" grep -q "^VANDO [0-9]" "$work/version"
"$bin" --frobnicate > "$work/bad.out" 2> "$work/bad.err" < /dev/null
check "unknown flag exits 2" test $? = 2
check "unknown flag is named" grep -q "unknown option '--frobnicate'" "$work/bad.err"
check "unknown flag does not start a run" test ! -s "$work/bad.out"

# --init in an empty folder copies every default file, and keeps what exists.
mkdir "$work/empty" && cd "$work/empty" || exit 1
"$bin" --init > out1; check "--init exits 0" test $? = 0
for f in "$src"/data/*; do
  check "--init copies $(basename "$f")" cmp -s "$f" "$(basename "$f")"
  check "--init names $(basename "$f")" grep -q "^Copied $(basename "$f")$" out1
done
echo "my options" > RUNOPT.DEF
rm SLPINE.DAT
"$bin" --init > out2; check "second --init exits 0" test $? = 0
check "second --init keeps RUNOPT.DEF" grep -qx "my options" RUNOPT.DEF
check "second --init says it kept it" grep -q "^Kept   RUNOPT.DEF" out2
check "second --init copies only the missing file" grep -q "^1 file(s) copied" out2
check "second --init restores SLPINE.DAT" cmp -s "$src/data/SLPINE.DAT" SLPINE.DAT
# A name of the data that is no file would stop every run: an error, not "kept".
rm ROVOZED.DAT && mkdir ROVOZED.DAT && rm OAKHICK.DAT
"$bin" --init > out3 2> err3; check "--init over a folder ROVOZED.DAT exits 1" test $? = 1
check "--init names the folder" grep -q "ROVOZED.DAT is a folder, not a file" err3
check "--init does not say it kept the folder" sh -c '! grep -q "ROVOZED.DAT" out3'
check "--init still copies the other missing files" cmp -s "$src/data/OAKHICK.DAT" OAKHICK.DAT
rmdir ROVOZED.DAT

# Install into a temporary prefix; the installed program finds its data
# beside itself, so a file added there is seeded too.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1
check "cmake --install succeeds" test $? = 0
check "program in bin" test -x "$prefix/bin/vando"
check "manual page in share/man/man1" test -s "$prefix/share/man/man1/vando.1"
for f in "$src"/data/*; do
  check "data $(basename "$f") in share/vando" cmp -s "$f" "$prefix/share/vando/$(basename "$f")"
done
echo "installed" > "$prefix/share/vando/MARK.TXT"
mkdir "$work/inst" "$work/ref" && cd "$work/inst" || exit 1
"$prefix/bin/vando" --init > out; check "installed --init exits 0" test $? = 0
check "installed --init reads the installed data" grep -qx installed MARK.TXT
rm MARK.TXT out

# The installed program runs a scripted stand as the build's program does.
keys=$src/tests/batch/oakhick_2cycles.keys
"$prefix/bin/vando" < "$keys" > "$work/inst.screen" 2>&1
check "installed run ends with status 0" test $? = 0
check "installed run ends normally" grep -q "VANDO HAS ENDED NORMALLY." "$work/inst.screen"
cd "$work/ref" && cp "$src"/data/* . && "$bin" < "$keys" > "$work/ref.screen" 2>&1
check "installed run shows what the build's program shows" cmp -s "$work/ref.screen" "$work/inst.screen"
check "the charts module in lib/vando" test -s "$prefix/lib/vando/vando-cairo.so"
cd "$work/inst" && "$prefix/bin/vando" --charts < "$keys" > "$work/inst.charts" 2>&1
check "installed --charts run ends with status 0" test $? = 0
check "installed program draws its charts" test -s "$work/inst/OAKHICK-2044-stocking.png"
exit $fail
