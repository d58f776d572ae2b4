#!/usr/bin/env bash
# vando serve in a real browser: the walk of tests/browser_walk.py (headless
# Chromium through Selenium, run by Debian's python3).
#   browser_check.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
. "$src/tests/check_helpers.sh"
for tool in /usr/bin/chromium /usr/bin/chromedriver; do
  [ -x "$tool" ] || { echo "SKIP: $tool is missing (scripts/setup.sh installs chromium and chromium-driver)"; exit 77; }
done
/usr/bin/python3 "$src/tests/browser_walk.py" "$build/vando" "$src" "$work"
rc=$?
# The screenshots stay beside the build for a look.
mkdir -p "$build/screenshots" && cp "$work"/*.png "$build/screenshots/" 2>/dev/null
exit $rc
