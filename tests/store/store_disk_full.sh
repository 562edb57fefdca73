#!/bin/sh
# Runs the disk-full tests in a filesystem of 1 MB: a tmpfs mounted in a
# user and mount namespace of its own (no root needed on Debian 12), gone
# when the tests end. Exits 77 (skipped) where namespaces are not allowed.
#   store_disk_full.sh TEST_PROGRAM
set -eu
program=$1
folder=$(mktemp -d "${TMPDIR:-/tmp}/sotra-small-fs.XXXXXX")
trap 'rmdir "$folder"' EXIT
if ! unshare -rm true 2>/dev/null; then
  echo "store_disk_full: no user namespaces here (unshare -rm failed): skipped" >&2
  exit 77
fi
unshare -rm sh -c 'mount -t tmpfs -o size=1m sotra-small-fs "$1" && SOTRA_SMALL_FS="$1" exec "$2"' \
  sh "$folder" "$program"
