#!/bin/sh
# A Windows configure with the Qt tarball, its Qt Charts add-on or the SQLite
# tarball damaged, or either Qt one missing, must stop with a message that
# says so, not go on without the window or its chart. (A missing SQLite is
# left to find_package(SQLite3) to report.)
#
#   qt-tarball-check.sh SOURCE_DIR WORK_DIR
set -u
source_dir=$1 work=$2
passed=0 failed=0
rm -rf "$work"
mkdir -p "$work"
# The first 4 KiB of a real tarball would do; any bytes are damage enough.
printf 'not a tarball\n' >"$work/damaged.tar.xz"

# name:variable:tarball:what the configure must say
for case in "qt-missing:SOTRA_QT_MINGW_TARBALL:$work/absent.tar.xz:Qt for MinGW-w64 not found at" \
            "qt-damaged:SOTRA_QT_MINGW_TARBALL:$work/damaged.tar.xz:Qt for MinGW-w64 at .* is damaged" \
            "charts-missing:SOTRA_QT_MINGW_CHARTS_TARBALL:$work/absent.tar.xz:Qt Charts for MinGW-w64 not found at" \
            "charts-damaged:SOTRA_QT_MINGW_CHARTS_TARBALL:$work/damaged.tar.xz:Qt Charts for MinGW-w64 at .* is damaged" \
            "sqlite-damaged:SOTRA_SQLITE_MINGW_TARBALL:$work/damaged.tar.xz:SQLite for MinGW-w64 at .* is damaged"; do
    name=${case%%:*} rest=${case#*:}
    variable=${rest%%:*} rest=${rest#*:}
    tarball=${rest%%:*} expected=${rest#*:}
    env "$variable=$tarball" cmake -S "$source_dir" -B "$work/$name" \
        --toolchain "$source_dir/cmake/toolchains/mingw-w64-x86_64.cmake" -DSOTRA_BUILD_GUI=ON \
        -DSOTRA_BUILD_HISTORY_CHART=ON >"$work/$name.log" 2>&1
    status=$?
    # CMake wraps long messages: the lines are joined before the search.
    if [ "$status" -ne 0 ] && tr -s '\n ' '  ' <"$work/$name.log" | grep -q "$expected"; then
        echo "ok: $name tarball stops the configure"; passed=$((passed + 1))
    else
        echo "FAILED: $name tarball: exit $status"; sed 's/^/  | /' "$work/$name.log" | tail -n 20
        failed=$((failed + 1))
    fi
done
echo "qt-tarball-check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
