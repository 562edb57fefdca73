#!/usr/bin/env bash
# Cross-builds the Windows core (device link, HID layer, Windows HID backend,
# sotra-probe) with MinGW-w64, runs its tests under Wine, and checks that
# sotra-probe.exe finds no sensor here (exit code 1).
#
#   scripts/test-windows.sh [extra ctest arguments]
#
# Needs Debian's g++-mingw-w64-x86-64-posix and wine64. Exits 77 when they
# are missing, non-zero on any failure, 0 when everything passed. Builds in
# build/windows-cross (the windows-cross preset); the Wine prefix lives there
# too. The GUI is not built: Qt for Windows is not available here.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/windows-cross"
wine=/usr/lib/wine/wine64
jobs="${SOTRA_JOBS:-2}"

say() { printf 'test-windows: %s\n' "$*"; }
fail() { say "FAILED: $*" >&2; exit 1; }

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ ! -x "$wine" ]; then
    say "skipped: needs g++-mingw-w64-x86-64-posix and wine64 (apt-get install g++-mingw-w64-x86-64-posix wine64)" >&2
    exit 77
fi

cd "$root"
say "configuring (preset windows-cross)"
cmake --preset windows-cross -DSOTRA_WERROR=ON >/dev/null || fail "configure"

say "building with -j$jobs"
cmake --build --preset windows-cross -j"$jobs" >"$build/build.log" 2>&1 || {
    tail -n 60 "$build/build.log" >&2
    fail "build (full log: $build/build.log)"
}

# The emulator the toolchain set up starts Wine's server for the prefix and
# keeps it 30 s after the last program; stop it when we are done, whatever
# happens, so nothing of ours lingers.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
stop_wine() { "$(dirname "$wine")/wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

say "running the tests under Wine"
ctest --test-dir "$build" -j"$jobs" --output-on-failure --timeout 120 "$@" || fail "tests"

probe="$build/app/sotra-probe.exe"
[ -f "$probe" ] || fail "sotra-probe.exe was not built"
say "running sotra-probe.exe under Wine"
set +e
output="$(timeout 60 "$root/cmake/toolchains/run-under-wine.sh" "$probe" 2>&1)"
status=$?
set -e
printf '%s\n' "$output" | sed 's/^/  | /'
[ "$status" -eq 1 ] || fail "sotra-probe.exe exited with $status, expected 1 (no sensor)"
printf '%s\n' "$output" | tr -d '\r' | grep -q "no sensor" || fail "sotra-probe.exe did not say that no sensor was found"

say "all passed"
