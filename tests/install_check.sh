#!/usr/bin/env bash
# The command line, --init, the libraries the program needs, an installed
# program and its modules, and modules that are missing or wrong.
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

# A dialogue run maps no shared library but the C library's (and the loader,
# mapped in any case): the others are
# linked in from static archives or loaded as modules when first used (a
# sanitized build links the sanitizers' libraries).
if ! grep -q "^VANDO_SANITIZE:BOOL=ON" "$build/CMakeCache.txt" && command -v readelf > /dev/null; then
  readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -v '^ld-linux' | sort > "$work/needed"
  check "the program needs libc and libm only: $(tr '\n' ' ' < "$work/needed")" \
    test "$(tr '\n' ' ' < "$work/needed")" = "libc.so.6 libm.so.6 "
fi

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
LD_DEBUG=files "$prefix/bin/vando" --charts < "$keys" 2>&1 >/dev/null | grep "file=.*vando-cairo.so" > "$work/loaded"
check "installed program loads the installed module" grep -q "file=$prefix/lib/vando/vando-cairo.so " "$work/loaded"

# A module that is missing or wrong is named and the run goes on without
# charts: never one taken from the build folder instead, never a crash (a
# module cut short once stopped the program with SIGBUS).
charts_say() {  # WHAT PROGRAM MESSAGE: a --charts run ends 0 and names the fault
  rm -f "$work/inst/"*.svg "$work/inst/"*.png
  (cd "$work/inst" && "$2" --charts < "$keys" > "$work/mod.screen" 2>&1)
  check "$1: ends with status 0" test $? = 0
  check "$1: named ($(grep -m1 'stocking chart' "$work/mod.screen"))" \
    grep -qF "No stocking chart written: the charts cannot be drawn: $3" "$work/mod.screen"
  check "$1: no chart" test ! -e "$work/inst/OAKHICK-2044-stocking.png"
}
mv "$prefix/lib/vando/vando-cairo.so" "$work/module.so"
charts_say "installed without its module" "$prefix/bin/vando" \
  "the module vando-cairo.so is not installed beside the program"
mv "$work/module.so" "$prefix/lib/vando/vando-cairo.so"
copy=$work/copy
mkdir "$copy" && cp "$bin" "$copy/vando"
charts_say "a program outside the build without the module" "$copy/vando" \
  "the module vando-cairo.so is not installed beside the program"
head -c 5000 "$build/vando-cairo.so" > "$copy/vando-cairo.so"
charts_say "a module cut short" "$copy/vando" "$copy/vando-cairo.so is cut short: it holds 5000 of the"
: > "$copy/vando-cairo.so"
charts_say "an empty module" "$copy/vando" "$copy/vando-cairo.so is not a shared object"
rm "$copy/vando-cairo.so" && ln -s /dev/zero "$copy/vando-cairo.so"
charts_say "a module that is a link to /dev/zero" "$copy/vando" "$copy/vando-cairo.so is a device, not a module"
rm "$copy/vando-cairo.so" && cp "$build/vando-cairo.so" "$copy/"
(cd "$work/inst" && rm -f ./*.png ./*.svg && "$copy/vando" --charts < "$keys" > /dev/null 2>&1)
check "the module beside the program draws the charts" test -s "$work/inst/OAKHICK-2044-stocking.png"
head -c 5000 "$build/vando-serve.so" > "$copy/vando-serve.so"
timeout 10 "$copy/vando" serve "$work/inst" --port 0 > /dev/null 2> "$work/serve.err"
check "vando serve with its module cut short ends with status 1" test $? = 1
check "vando serve names the module cut short" \
  grep -q "^vando serve: the server cannot start: $copy/vando-serve.so is cut short" "$work/serve.err"
exit $fail
