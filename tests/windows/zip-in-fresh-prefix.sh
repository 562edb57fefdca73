#!/usr/bin/env bash
# The Windows zip as a user gets it: made by CPack from the cross-build
# (cpack-packages.sh, the windows.packages test), unpacked into an empty folder and started in a Wine prefix of its own,
# with nothing of the build on the DLL or plugin path, on the X display in
# DISPLAY. sotra-monitor-demo.exe must show its window with readings and
# sotra-monitor.exe its window; Wine's loader log must show that the
# programs load every DLL the zip ships and no DLL it lacks.
#
#   zip-in-fresh-prefix.sh PACKAGES_DIR WORK_DIR
#
# SOTRA_WINE is the wine64 loader. The prefix is made as for the tests
# (run-under-wine.sh, which gives it Wine's fonts). Leaves the unpacked zip,
# the screenshot and the loader logs in WORK_DIR.
set -uo pipefail

packages=$1 work=$2
wine=${SOTRA_WINE:-/usr/lib/wine/wine64}
[ -n "${DISPLAY:-}" ] || { echo "needs an X display in DISPLAY (scripts/test-windows.sh starts Xvfb)"; exit 1; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/x11-window.sh"
run_under_wine="$here/../../cmake/toolchains/run-under-wine.sh"

passed=0 failed=0
check() {  # check NAME COMMAND...
    local name=$1; shift
    if "$@"; then echo "ok: $name"; passed=$((passed + 1))
    else echo "FAILED: $name"; failed=$((failed + 1)); fi
}
finish() {
    echo "zip-in-fresh-prefix: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

rm -rf "$work"
mkdir -p "$work/unpacked"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM QT_QPA_PLATFORM_PLUGIN_PATH SOTRA_WINE_DLL_DIRS
server="$(dirname "$wine")/wineserver"
trap '"$server" -k >/dev/null 2>&1' EXIT

zip=$(find "$packages" -maxdepth 1 -name 'sotra-monitor-*-win64.zip' | head -n 1)
check "cpack made the zip" test -n "$zip"
[ -n "$zip" ] || finish
echo "zip: $(basename "$zip"), $(du -k "$zip" | cut -f1) KiB"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
top=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d | head -n 1)
(cd "$top" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/contents.txt"
sed 's/^/  | /' "$work/contents.txt"

# What the programs load at start; the history window's module and Qt Charts
# only when the window is first opened.
start_dlls=$(printf '%s\n' bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll \
    bin/libgcc_s_seh-1.dll bin/libstdc++-6.dll bin/libwinpthread-1.dll \
    bin/platforms/qwindows.dll bin/styles/qwindowsvistastyle.dll | LC_ALL=C sort)
history_dlls=$(printf '%s\n' bin/Qt6Charts.dll bin/sotra-monitor-history.dll bin/sotra-monitor-demo-history.dll)
expected_dlls=$(printf '%s\n' "$start_dlls" "$history_dlls" | LC_ALL=C sort)
check "the zip ships the Qt and runtime DLLs windeployqt would, and the history modules" \
    test "$(grep -i '\.dll$' "$work/contents.txt")" = "$expected_dlls"
for file in bin/sotra-monitor.exe bin/sotra-monitor-demo.exe bin/sotra-probe.exe README.txt COPYING.txt \
        licenses/qt/LGPL-3.0-only.txt licenses/qt/GPL-3.0-only.txt licenses/qt/Qt-GPL-exception-1.0.txt \
        licenses/mingw-w64/gcc-runtime.txt licenses/mingw-w64/mingw-w64-and-winpthreads.txt; do
    check "the zip holds $file" grep -qx "$file" "$work/contents.txt"
done
check "the GCC runtime's licence has the runtime library exception" \
    grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$top/licenses/mingw-w64/gcc-runtime.txt"

WINE="$wine" "$run_under_wine" cmd /c exit >/dev/null 2>&1
# Each program from its own folder, as a double click starts it; the loader
# log names every DLL it loads.
run_from_zip() {  # run_from_zip PROGRAM [ARG...]: starts it, sets pid
    local program=$1; shift
    (cd "$top/bin" && WINE="$wine" WINEDEBUG=+loaddll exec "$run_under_wine" "$program" "$@" \
        >"$work/$program.log" 2>"$work/$program.loaddll.log") &
    pid=$!
}
# The demo ends itself should the test fail to stop it; the monitor takes
# no such option (it refuses unknown ones) and is stopped below.
run_from_zip sotra-monitor-demo.exe --quit-after 60000
check "sotra-monitor-demo.exe from the zip shows readings" shoot_reading zip-demo "$pid" "$work/zip-demo.png"
stop_program "$pid"
run_from_zip sotra-monitor.exe
appeared=1
for _ in $(seq 500); do
    [ -n "$(window_id)" ] && { appeared=0; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
check "sotra-monitor.exe from the zip shows its window" test "$appeared" = 0
stop_program "$pid"

# Loaded DLLs by where they came from: the zip's folder, or anywhere else
# than the prefix's own system folders (which would be a DLL the zip lacks).
loaded() {
    cat "$work"/*.loaddll.log | tr -d '\r' |
        sed -n 's/.*Loaded L"\([^"]*\)".*: native.*/\1/p' | sed 's|\\\\|/|g; s|\\|/|g' | grep -i '\.dll$' | LC_ALL=C sort -u
}
bin_windows=$(printf 'Z:%s' "$top/bin" | tr '[:upper:]' '[:lower:]')
from_zip=$(loaded | tr '[:upper:]' '[:lower:]' | grep -F "$bin_windows/" | sed "s|^$bin_windows/|bin/|" | LC_ALL=C sort -u)
from_elsewhere=$(loaded | grep -iv '^c:/windows/' | grep -ivF "$bin_windows/" || true)
echo "native DLLs loaded from the zip:"; printf '%s\n' "$from_zip" | sed 's/^/  | /'
check "the programs load every DLL the zip ships but the history window's at start" \
    test "$from_zip" = "$(printf '%s\n' "$start_dlls" | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort)"
[ -n "$from_elsewhere" ] && printf '%s\n' "$from_elsewhere" | sed 's/^/  loaded from outside: /'
check "no DLL is loaded from outside the zip and Windows" test -z "$from_elsewhere"

# The demo opening its history window at once loads its module and Qt Charts.
(cd "$top/bin" && WINE="$wine" WINEDEBUG=+loaddll "$run_under_wine" sotra-monitor-demo.exe --history-minutes 5 \
    --quit-after 5000 >"$work/history.log" 2>"$work/history.loaddll")
history_loaded=$(tr -d '\r' <"$work/history.loaddll" | sed -n 's/.*Loaded L"\([^"]*\)".*: native.*/\1/p' |
    sed 's|\\\\|/|g; s|\\|/|g' | tr '[:upper:]' '[:lower:]')
check "the demo's history window loads its module and Qt Charts from the zip" \
    sh -c 'printf "%s\n" "$1" | grep -q "/sotra-monitor-demo-history.dll$" &&
           printf "%s\n" "$1" | grep -q "/qt6charts.dll$"' sh "$history_loaded"
check "the demo's history window opened" sh -c '! grep -q "История недоступна" "$1"' sh "$work/history.log"
finish
