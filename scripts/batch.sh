#!/usr/bin/env bash
# Runs VANDO on every tree list of a folder, each in a working folder of its
# own, several at a time, and collects their CSV output.
#
#   scripts/batch.sh [-j JOBS] [-s "C=3 H=1 ..."] [-r RUNOPT.DEF] [-a ANSWERS]
#                    [-b VANDO] -o OUTDIR TREELIST_FOLDER
#
#   -s  run options to set, letter=value separated by blanks (management and
#       economics need a person and stay off: D=0 E=0)
#   -r  a RUNOPT.DEF to start every run from (default: the shipped one)
#   -a  an answer file of your own, one answer a line; @TREELIST@ in it is
#       replaced by the tree list's file name. Without it the script makes
#       the answers up: the options, the tree list, then spare lines that
#       pass every report pause and answer N to every question (the spare
#       ones show on the screen as refused answers), and choice 3 to end.
#   -b  the program (default: vando on the PATH, else build/vando)
#
# OUTDIR/NAME/ holds each run: the seeded data, screen.txt, status and the
# run's CSV files; OUTDIR/CONDITIONS.CSV, VOLUMES.CSV and SUMMARY.CSV (and
# the economics files, when the answers run an evaluation) hold the rows of
# every run under one header. A run that fails is named with
# its exit status and the script exits 1.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2) settings="" runopt="" answers="" vando="" out=""
usage() { sed -n '5,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while getopts "j:s:r:a:b:o:" opt; do
  case $opt in
    j) jobs=$OPTARG ;; s) settings=$OPTARG ;; r) runopt=$OPTARG ;;
    a) answers=$OPTARG ;; b) vando=$OPTARG ;; o) out=$OPTARG ;; *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# = 1 ] && [ -n "$out" ] || usage
stands=$1
if [ -z "$vando" ]; then
  vando=$(command -v vando || echo "$top/build/vando")
fi
for f in "$vando" "$stands" ${runopt:+"$runopt"} ${answers:+"$answers"}; do
  [ -e "$f" ] || { echo "batch: $f not found" >&2; exit 2; }
done
case " $settings " in
  *" D="[!0]*|*" E="[!0]*) echo "batch: management and economics (D, E) need a person" >&2; exit 2 ;;
esac
vando=$(cd "$(dirname "$vando")" && pwd)/$(basename "$vando")

# The settings are typed at the run options menu in order, each checked by
# the menu's rule against the options before it: a refused one would put
# every later answer out of step and fail every run without saying why.
check_settings() {
  local from=$1 a b s letter v rule
  a=$(sed -n '1p' "$from" | cut -c1-7 | tr -d ' ')
  b=$(sed -n '1p' "$from" | cut -c8-14 | tr -d ' ')
  for s in $settings; do
    letter=${s%%=*} v=${s#*=}
    case $s in
      [A-J]=*) ;;
      *) echo "batch: -s $s: not an option setting (a letter A to J, =, a whole number)" >&2
         return 1 ;;
    esac
    case $v in
      ''|*[!0-9]*) echo "batch: -s $s: the value of option $letter must be a whole number" >&2
                   return 1 ;;
    esac
    v=$(printf '%s' "$v" | sed 's/^0*//')
    [ ${#v} -le 4 ] && v=${v:-0} || v=100000  # every rule ends below 1000
    rule=""
    case $letter in
      A) [ "$v" -ge 1 ] && [ "$v" -le 10 ] && [ "$v" -le "${b:-10}" ] && a=$v ||
           rule="1 to 10 and not more than option B (${b:-?})" ;;
      B) [ "$v" -ge 1 ] && [ "$v" -le 999 ] && [ "$v" -ge "${a:-1}" ] && b=$v ||
           rule="1 to 999 and not less than option A (${a:-?})" ;;
      C) [ "$v" -le 99 ] || rule="0 to 99" ;;
      D|E) [ "$v" = 0 ] || rule="0 here: management and economics need a person" ;;
      F) [ "$v" -le 10 ] || rule="0 to 10" ;;
      G|J) [ "$v" -le 1 ] || rule="0 or 1" ;;
      H) [ "$v" -le 2 ] || rule="0 to 2" ;;
      I) [ "$v" -le 3 ] || rule="0 to 3" ;;
    esac
    # The menu asks for the class limits of I=3 and ends the run at J=1.
    [ "$letter$v" = I3 ] && rule="0 to 2 here: I=3 asks for class limits (give them with -r)"
    [ "$letter$v" = J1 ] && rule="0 here: J=1 ends every run at once"
    if [ -n "$rule" ]; then
      echo "batch: -s $s: option $letter must be $rule" >&2
      return 1
    fi
  done
}
if [ -n "$settings" ]; then
  seeded=$(mktemp -d) || exit 2
  if [ -n "$runopt" ]; then cp "$runopt" "$seeded/RUNOPT.DEF"
  else (cd "$seeded" && "$vando" --init > /dev/null 2>&1); fi
  check_settings "$seeded/RUNOPT.DEF"
  ok=$?
  rm -rf "$seeded"
  [ $ok = 0 ] || exit 2
fi
mkdir -p "$out" && out=$(cd "$out" && pwd) || exit 2

# The made-up answers for one tree list in folder $1.
make_answers() {
  local dir=$1 name=$2 g cycles
  g=$(sed -n '1p' "$dir/RUNOPT.DEF" | cut -c43-49 | tr -d ' ')
  cycles=$(sed -n '1p' "$dir/RUNOPT.DEF" | cut -c15-21 | tr -d ' ')
  for s in $settings; do
    case $s in G=*) g=${s#G=} ;; C=*) cycles=${s#C=} ;; esac
  done
  printf '\nN\n'                       # title pause, no cautions
  for s in D=0 E=0 $settings; do printf '%s\n%s\n' "${s%%=*}" "${s#*=}"; done
  printf 'Z\n'
  [ "${g:-0}" = 1 ] && printf 'N\n'    # no run comments
  printf 'N\n%s\nN\n' "$name"          # no species listing; the stand; no tree list
  for _ in $(seq $((40 * (${cycles:-1} + 1)))); do printf '\nN\n'; done
  printf '3\n\n\n\n\n'
}

run_one() {
  local list=$1 name base dir
  name=$(basename "$list")
  base=${name%.*}
  [ -n "$base" ] || base=$name
  dir=$out/$base
  rm -rf "$dir" && mkdir -p "$dir" || return 1
  (cd "$dir" && "$vando" --init > /dev/null) || { echo 1 > "$dir/status"; return 0; }
  cp "$list" "$dir/$name"
  [ -n "$runopt" ] && cp "$runopt" "$dir/RUNOPT.DEF"
  if [ -n "$answers" ]; then
    local literal
    literal=$(printf '%s' "$name" | sed 's/[&|\\]/\\&/g')  # as sed's replacement
    sed "s|@TREELIST@|$literal|g" "$answers" > "$dir/answers.txt"
  else
    make_answers "$dir" "$name" > "$dir/answers.txt"
  fi
  (cd "$dir" && "$vando" --csv < answers.txt > screen.txt 2>&1)
  echo $? > "$dir/status"
}
export -f run_one make_answers
export out vando runopt answers settings

mapfile -d '' lists < <(find "$stands" -maxdepth 1 -type f -iname '*.dat' ! -iname 'ROVOZED.DAT' -print0 | sort -z)
[ ${#lists[@]} -gt 0 ] || { echo "batch: no tree lists (*.DAT) in $stands" >&2; exit 2; }
printf '%s\0' "${lists[@]}" | xargs -0 -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}

failed=0 runs=0
kinds="CONDITIONS VOLUMES SUMMARY CASHFLOW NPVPROFILE PERFORMANCE SENSITIVITY RISK"
for kind in $kinds; do rm -f "$out/$kind.CSV"; done
for list in "${lists[@]}"; do
  name=$(basename "$list") base=${name%.*}
  dir=$out/${base:-$name} runs=$((runs + 1))
  rc=$(cat "$dir/status" 2>/dev/null || echo "not run")
  if [ "$rc" != 0 ]; then
    echo "FAILED $(basename "$dir"): exit status $rc (see $dir/screen.txt)"
    failed=$((failed + 1))
    continue
  fi
  for kind in $kinds; do
    [ -f "$dir/$kind.CSV" ] || continue
    if [ -f "$out/$kind.CSV" ]; then tail -n +2 "$dir/$kind.CSV" >> "$out/$kind.CSV"
    else cp "$dir/$kind.CSV" "$out/$kind.CSV"; fi
  done
done
echo "$runs run(s), $failed failed; CSV output collected in $out"
[ "$failed" = 0 ]
