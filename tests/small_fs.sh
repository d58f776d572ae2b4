# Sourced by the command-line checks. small_fs DIR OPTIONS mounts a tmpfs of
# its own at DIR (OPTIONS such as size=8k,nr_inodes=16), or says why the
# machine does not allow it (SKIPPED ...) and returns 1; small_fs_done
# unmounts every one (the caller's EXIT trap calls it); fill_fs DIR takes
# every free block and then every free inode of one.
small_fs_mounts=()
small_fs() {
  mkdir -p "$1"
  if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED (${1##*/}): not root, so no small file system can be mounted"
    return 1
  fi
  if ! mount -t tmpfs -o "$2" tmpfs "$1" 2> "$1.why"; then
    echo "SKIPPED (${1##*/}): mount -t tmpfs -o $2: $(cat "$1.why")"
    return 1
  fi
  small_fs_mounts+=("$1")
}
small_fs_done() {
  local m
  for m in "${small_fs_mounts[@]}"; do umount -l "$m" 2>/dev/null; done
  small_fs_mounts=()
}
fill_fs() {
  local i=0
  dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null
  while { : > "$1/inode-$i"; } 2>/dev/null; do i=$((i + 1)); done
}
