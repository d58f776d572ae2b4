# Sourced by the command-line checks: a scratch folder removed at exit and
# check DESCRIPTION COMMAND..., which notes a failure and goes on.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() {
  local what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; fail=1; fi
}
