#!/usr/bin/env bash
# Line editing in a real terminal: VANDO runs in a detached 80 x 25 tmux
# pane and keys are sent to it.   terminal_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$1/vando src=$2
if ! command -v tmux >/dev/null; then
  echo "SKIPPED: tmux is missing, so there is no terminal to test line editing in"
  echo "(scripts/setup.sh installs it)."
  exit 77
fi
work=$(mktemp -d)
sock=vando-check-$$
tm() { tmux -L "$sock" "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
cp "$src"/data/* "$work/"
# A user's own key bindings must not change what the keys do here.
tm new-session -d -x 80 -y 25 -c "$work" \
  "env INPUTRC=/dev/null TERM=screen '$bin'; echo \"exit status \$?\"; sleep 30" || exit 1

fail=0
screen() { tm capture-pane -p; }
# Waits up to 10 s for a line of the pane matching the extended regex.
wait_for() {
  for _ in $(seq 100); do
    screen | grep -Eq "$1" && return 0
    sleep 0.1
  done
  return 1
}
expect() {  # description, regex
  if ! wait_for "$2"; then
    echo "FAILED: $1 (no line matching /$2/)"; screen | sed 's/^/  | /'; fail=1
    return 1
  fi
}
# The same for the last line that holds the tree list question.
expect_answer() {  # description, regex of what follows the question
  for _ in $(seq 100); do
    screen | grep "Type tree list file name" | tail -1 | grep -Eq "press <ENTER>: *$2\$" && return 0
    sleep 0.1
  done
  echo "FAILED: $1"; screen | sed 's/^/  | /'; fail=1
}
keys() { tm send-keys "$@"; sleep 0.15; }

expect "title screen pause" "Press <ENTER>" || exit 1
keys Enter
expect "cautions question" "list of cautions" && keys N Enter
expect "run options menu" "type Z to continue" && keys Z Enter
expect "species listing question" "species names & codes" && keys N Enter
expect "tree list question" "Type tree list file name" || exit 1

# Left arrow, Home and End mend the answer; no escape bytes reach it.
keys N O S U C H D A T Left Left Left . Home Z End X Enter
expect "answer mended with Left, Home and End" '^ ?"ZNOSUCH\.DATX +" not found\.'
if screen | grep -q $'\x1b\|\[D\|\^\['; then
  echo "FAILED: escape bytes shown on the screen"; fail=1
fi
keys Enter

# Up recalls the file name typed at the first tree list question, and only
# file names: a second Up finds no letter answer (N, Z) before it.
expect_answer "second tree list question" ""
keys Up
expect_answer "Up recalls the earlier file name" 'ZNOSUCH\.DATX'
keys Up
expect_answer "letters are not recalled at a file question" 'ZNOSUCH\.DATX'

# TAB completes a unique prefix of a file of the working folder.
keys C-a C-k O A K Tab
expect_answer "TAB completes OAKHICK.DAT" 'OAKHICK\.DAT'
keys X
expect_answer "no blank after the completed name" 'OAKHICK\.DATX'
keys BSpace Enter
expect "the completed name opens the tree list" "see the tree list\? \(Y/N\)"

# At a letter question (its answer goes on the line below) Up recalls the
# last letter answer, not a file name; TAB completes nothing there.
keys Tab Up
expect "Up recalls a letter at a letter question" "^N$"

# Ctrl-D ends the input as it always has.
keys C-a C-k C-d
expect "Ctrl-D ends the program" "End of keyboard input\.  Program ends\."
expect "with exit status 1" "^exit status 1$"
tm kill-server 2>/dev/null

# The stocking guide's chart: the answer to its last row's prompt is typed
# from column 46, and typing there neither wraps the row nor scrolls the
# chart's title away. The keys thin the stand once and call letter K.
chart=$work/chart
mkdir "$chart"
cp -r "$src"/tests/fixtures/base/. "$src"/tests/fixtures/xtrans/. "$chart/"
tm new-session -d -x 80 -y 25 -c "$chart" \
  "env INPUTRC=/dev/null TERM=screen '$bin'; sleep 30" || exit 1
for k in "" N G 0 H 2 Z N T3.DAT N "" Z "" "" "" Y Y "" B B "" "" 50 "" "" "" "" K 1 2 "" ""; do
  [ -n "$k" ] && tm send-keys -l "$k"
  tm send-keys Enter
  sleep 0.05
done
if expect "the chart's prompt" "PRESS ENTER TO CONTINUE:$"; then
  cursor() { tm display -p '#{cursor_y},#{cursor_x}'; }
  [ "$(cursor)" = 24,45 ] || { echo "FAILED: cursor at (row,col from 0) $(cursor), not 24,45"; fail=1; }
  keys -l abc
  sleep 0.3
  [ "$(cursor)" = 24,48 ] || { echo "FAILED: after abc the cursor is at $(cursor), not 24,48"; fail=1; }
  if ! screen | head -1 | grep -q "^ *OAK$"; then
    echo "FAILED: typing at the chart scrolled its title away"; screen | sed 's/^/  | /'; fail=1
  fi
fi
exit $fail
