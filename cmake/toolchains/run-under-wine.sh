#!/bin/sh
# Runs one cross-built Windows program under Wine: the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR, so ctest and gtest_discover_tests use it.
#
#   WINE=/usr/lib/wine/wine64 WINEPREFIX=<dir> run-under-wine.sh program.exe [args...]
#
# Wine's server and the prefix's services outlive the program that starts
# them, holding its output open: a test runner reading that output would wait
# for them each time (about 3 s a test). So they are started here first,
# detached from our output, and kept for 30 s after the last program ends,
# so a whole test run shares them. The first run makes the prefix (~10 s).
set -eu
: "${WINE:=/usr/lib/wine/wine64}"
: "${WINEPREFIX:?set WINEPREFIX to the Wine prefix to use}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
server="$(dirname "$WINE")/wineserver"
[ -x "$server" ] || server="$(command -v wineserver)"

mkdir -p "$(dirname "$WINEPREFIX")"
# One caller at a time starts the server and boots the prefix; the others
# wait here until it is ready. A server already running exits at once.
(
    flock 9
    if "$server" -p30 </dev/null >/dev/null 2>&1 9>&-; then
        "$WINE" wineboot </dev/null >/dev/null 2>&1 9>&-
    fi
) 9>"$WINEPREFIX.lock"

exec "$WINE" "$@"
