#!/usr/bin/env bash
# Every include of src/ runs down the room order that doc/ARCHITECTURE.md
# gives; and the checker does see an include that runs up, or a room the
# map leaves out.   include_order_check.sh BUILD_DIR SOURCE_DIR
set -u
src=$2
. "$src/tests/check_helpers.sh"
tool=$src/tools/include_order.py
/usr/bin/python3 "$tool" "$src" > "$work/out"; check "every include of src/ runs down" test $? = 0
cat "$work/out"

mkdir -p "$work/tree/doc" "$work/tree/src/text" "$work/tree/src/cli"
cp "$src/doc/ARCHITECTURE.md" "$work/tree/doc/"
printf '#include "text/format.h"\n' > "$work/tree/src/cli/main.cpp"
/usr/bin/python3 "$tool" "$work/tree" > "$work/down"; check "a downward include passes" test $? = 0
printf '#pragma once\n#include "cli/command_line.h"\n' > "$work/tree/src/text/up.h"
/usr/bin/python3 "$tool" "$work/tree" > "$work/up"; check "an include that runs up fails" test $? = 1
check "it is named with its line" grep -q "src/text/up.h:2: text includes cli/command_line.h" "$work/up"
rm "$work/tree/src/text/up.h"
mkdir "$work/tree/src/attic"
/usr/bin/python3 "$tool" "$work/tree" > "$work/room"; check "a room the map leaves out fails" test $? = 1
check "the room is named" grep -q "src/attic/ is a room the map does not list" "$work/room"
exit $fail
