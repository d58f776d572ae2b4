# Sourced by the command-line checks: a scratch folder removed at exit and
# check DESCRIPTION COMMAND..., which notes a failure and goes on; the small
# file systems of small_fs.sh.
. "$(dirname "${BASH_SOURCE[0]}")/small_fs.sh"
work=$(mktemp -d)
trap 'small_fs_done; rm -rf "$work"' EXIT
fail=0
check() {
  local what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; fail=1; fi
}
