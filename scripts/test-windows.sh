#!/usr/bin/env bash
# Cross-builds everything for Windows with MinGW-w64, the window included
# (against the Qt for MinGW in $SOTRA_QT_MINGW_TARBALL, by default kept in
# ../shared/toolchains, see
# cmake/toolchains/qt6-mingw.cmake), and checks it under Wine on an Xvfb
# display: every test of the cross-build (the link, HID, widget and window
# tests on the offscreen platform; the window on the windows platform; the
# demo's screenshot against the Linux demo's; one cpack run making the zip
# and the installer, the zip started and the installer installed, started
# and uninstalled, each in a fresh Wine prefix), then that sotra-probe.exe
# finds no sensor here.
#
#   scripts/test-windows.sh [extra ctest arguments]
#
# Needs Debian's g++-mingw-w64-x86-64-posix, wine64, xvfb, x11-utils,
# imagemagick and nsis (scripts/install-deps.sh --test); fails when they are
# missing. A damaged Qt, Qt Charts or SQLite tarball fails the configure: there is no window-less
# fallback. A tarball that is not there at all skips the stage
# (exit 77) with how to build one (scripts/build-qt-mingw.sh), unless
# SOTRA_REQUIRE_WINDOWS=1 (CI) makes that a failure. Builds in build/windows-cross (the windows-cross
# preset), where the Wine prefix lives too; the Linux demo the screenshot is
# compared with is the default preset's (built here if it is not yet).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/windows-cross"
host_build="$root/build/default"
wine=/usr/lib/wine/wine64
jobs="${SOTRA_JOBS:-2}"

say() { printf 'test-windows: %s\n' "$*"; }
fail() { say "FAILED: $*" >&2; exit 1; }

for tool in x86_64-w64-mingw32-g++-posix Xvfb xwininfo compare makensis; do
    if ! command -v "$tool" >/dev/null || [ ! -x "$wine" ]; then
        say "cannot run: $tool or wine64 missing (apt-get install g++-mingw-w64-x86-64-posix wine64 xvfb x11-utils imagemagick nsis)" >&2
        exit 1
    fi
done

# The Qt for MinGW comes from outside the repository. Without it the stage
# cannot run: skipped (77) with how to get it, unless the caller requires the
# stage (CI sets SOTRA_REQUIRE_WINDOWS=1), where that is a failure.
qt_tarball=${SOTRA_QT_MINGW_TARBALL:-$root/../shared/toolchains/qt6.4.2-mingw-w64-x86_64.tar.xz}
charts_tarball=${SOTRA_QT_MINGW_CHARTS_TARBALL:-$(dirname "$qt_tarball")/qt6.4.2-charts-mingw-w64-x86_64.tar.xz}
why="" how=""
if [ ! -f "$qt_tarball" ]; then
    why="Qt for MinGW-w64 not found at $qt_tarball"
    how="build it with scripts/build-qt-mingw.sh (about 35 minutes), then run with SOTRA_QT_MINGW_TARBALL=$root/build/toolchains/qt6.4.2-mingw-w64-x86_64.tar.xz"
elif [ ! -f "$charts_tarball" ]; then
    # scripts/build-qt-mingw.sh does not build Qt Charts (yet).
    why="Qt Charts for MinGW-w64 (the history window) not found at $charts_tarball"
    how="build it from Qt Charts 6.4.2 against that Qt and point SOTRA_QT_MINGW_CHARTS_TARBALL at it"
fi
if [ -n "$why" ]; then
    if [ "${SOTRA_REQUIRE_WINDOWS:-0}" = 1 ]; then
        fail "$why (SOTRA_REQUIRE_WINDOWS=1)"
    fi
    say "skipped: $why; $how"
    exit 77
fi

cd "$root"
mkdir -p "$build"
say "configuring (preset windows-cross, with the window)"
if ! scripts/configure.sh windows-cross -DSOTRA_WERROR=ON -DSOTRA_LINUX_DEMO="$host_build/app/sotra-monitor-demo" \
        >"$build/configure.log" 2>&1; then
    sed -n '/CMake Error/,$p' "$build/configure.log" >&2
    fail "configure (full log: $build/configure.log)"
fi
grep -q '^SOTRA_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt" || fail "the cross-build has no window (SOTRA_BUILD_GUI is off)"

say "building with -j$jobs"
cmake --build --preset windows-cross -j"$jobs" >"$build/build.log" 2>&1 || {
    tail -n 60 "$build/build.log" >&2
    fail "build (full log: $build/build.log)"
}
for program in sotra-monitor sotra-monitor-demo sotra-probe; do
    [ -f "$build/app/$program.exe" ] || fail "$program.exe was not built"
done

# The Linux demo, for the screenshot comparison: the unit stage has built it
# already when the whole suite runs.
if [ ! -f "$host_build/CMakeCache.txt" ]; then
    scripts/configure.sh default -DSOTRA_WERROR="${SOTRA_WERROR:-OFF}" >/dev/null || fail "configure the Linux build"
fi
cmake --build --preset default -j"$jobs" --target sotra-monitor-demo >"$build/host-demo.log" 2>&1 || {
    tail -n 40 "$build/host-demo.log" >&2
    fail "build the Linux demo"
}

# One X display for every program the tests start. Wine's prefix services
# bind to the display they are started on, so the server the build started
# (with no display) is stopped first. Then one server and its services serve
# the whole stage (SOTRA_WINE_SERVER_LINGER empty: they stay until told),
# rather than a start whenever the tests pause; at the end they are stopped,
# and waited for, so nothing of ours lingers.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all SOTRA_WINE_SERVER_LINGER=""
server="$(dirname "$wine")/wineserver"
xvfb_pid=""
cleanup() {
    "$server" -k >/dev/null 2>&1 || true
    timeout 30 "$server" -w >/dev/null 2>&1 || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
"$server" -k >/dev/null 2>&1 || true
rm -f "$build/xvfb.display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$build/xvfb.display" 2>"$build/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$build/xvfb.display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$build/xvfb.display" ] || fail "Xvfb did not start (see $build/xvfb.log)"
export DISPLAY=":$(head -n 1 "$build/xvfb.display")"
say "X display $DISPLAY (Xvfb)"

# Start the prefix's server and services on the display now: test discovery
# under Wine waits only a few seconds for a program to answer.
timeout 120 "$root/cmake/toolchains/run-under-wine.sh" cmd /c exit >/dev/null 2>&1 || fail "Wine did not start"

# The tests keep their settings in files of their own (on Windows QSettings'
# native format is the registry, which the tests cannot move): the registry
# keys of the programs, of the tests and of Qt's file dialog, and the Run key's
# value, before and after. A key a test left there would, on a developer's
# Windows, be in their own settings, and the next run would read it.
ours_in_registry() {
    {
        timeout 60 "$root/cmake/toolchains/run-under-wine.sh" reg query 'HKCU\Software' /s 2>/dev/null | tr -d '\r' |
            grep -E '^HKEY_CURRENT_USER\\Software\\(morvena|sotra|QtProject)' |
            grep -vE '\\morvena(\\sotra-monitor(-demo)?(\\.*)?)?$' || true
        timeout 60 "$root/cmake/toolchains/run-under-wine.sh" reg query \
            'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' 2>/dev/null | tr -d '\r' | grep -i sotra || true
    } | sort
}
registry_before="$(ours_in_registry)"

say "running the tests under Wine"
ctest --test-dir "$build" -j"$jobs" --output-on-failure --timeout 180 "$@" || fail "tests"

left="$(comm -13 <(printf '%s\n' "$registry_before") <(ours_in_registry) | sed '/^$/d')"
if [ -n "$left" ]; then
    printf '%s\n' "$left" | sed 's/^/  | /' >&2
    fail "the tests left these in the registry"
fi

say "running sotra-probe.exe under Wine"
set +e
output="$(timeout 60 "$root/cmake/toolchains/run-under-wine.sh" "$build/app/sotra-probe.exe" 2>&1)"
status=$?
set -e
printf '%s\n' "$output" | sed 's/^/  | /'
[ "$status" -eq 1 ] || fail "sotra-probe.exe exited with $status, expected 1 (no sensor)"
printf '%s\n' "$output" | tr -d '\r' | grep -q "no sensor" || fail "sotra-probe.exe did not say that no sensor was found"

say "all passed"
