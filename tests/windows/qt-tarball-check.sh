#!/bin/sh
# A Windows configure with the Qt tarball missing or damaged must stop with
# a message that says so, not go on without the window.
#
#   qt-tarball-check.sh SOURCE_DIR WORK_DIR
set -u
source_dir=$1 work=$2
passed=0 failed=0
rm -rf "$work"
mkdir -p "$work"
# The first 4 KiB of a real tarball would do; any bytes are damage enough.
printf 'not Qt\n' >"$work/damaged.tar.xz"

for case in "missing:$work/absent.tar.xz:not found at" "damaged:$work/damaged.tar.xz:is damaged"; do
    name=${case%%:*} rest=${case#*:}
    tarball=${rest%%:*} expected=${rest#*:}
    SOTRA_QT_MINGW_TARBALL=$tarball cmake -S "$source_dir" -B "$work/$name" \
        --toolchain "$source_dir/cmake/toolchains/mingw-w64-x86_64.cmake" -DSOTRA_BUILD_GUI=ON \
        >"$work/$name.log" 2>&1
    status=$?
    if [ "$status" -ne 0 ] && grep -q "$expected" "$work/$name.log"; then
        echo "ok: $name tarball stops the configure"; passed=$((passed + 1))
    else
        echo "FAILED: $name tarball: exit $status"; sed 's/^/  | /' "$work/$name.log" | tail -n 20
        failed=$((failed + 1))
    fi
done
echo "qt-tarball-check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
