#!/bin/sh
# Runs one cross-built Windows program under Wine: the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR, so ctest and gtest_discover_tests use it.
#
#   WINE=/usr/lib/wine/wine64 WINEPREFIX=<dir> run-under-wine.sh program.exe [args...]
#
# Wine's server and the prefix's services outlive the program that starts
# them, holding its output open: a test runner reading that output would wait
# for them each time (about 3 s a test). So they are started here first,
# detached from our output, and kept for 30 s after the last program ends
# (SOTRA_WINE_SERVER_LINGER seconds; empty: until told to end), so a whole
# test run shares them. The first run makes the prefix (~10 s).
# SOTRA_WINE_DLL_DIRS (Unix folders, colon-separated) go on WINEPATH, where
# Wine looks for the DLLs a program loads (Qt's, the MinGW runtime).
set -eu
: "${WINE:=/usr/lib/wine/wine64}"
: "${WINEPREFIX:?set WINEPREFIX to the Wine prefix to use}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
server="$(dirname "$WINE")/wineserver"
[ -x "$server" ] || server="$(command -v wineserver)"

linger=${SOTRA_WINE_SERVER_LINGER-30}
mkdir -p "$(dirname "$WINEPREFIX")"
# One caller at a time starts the server and boots the prefix; the others
# wait here until it is ready. A server already running exits at once.
#
# Wine's own fonts (Tahoma, which the window asks for, among them; Debian's
# fonts-wine) are not picked up from Wine's data folder by a prefix here, so
# they are linked into the prefix's Fonts folder, as Windows has them, with
# the Liberation fonts the window falls back to. Wine lists fonts once per
# server, so a server that ran without them is ended.
wine_fonts="${SOTRA_WINE_FONTS:-/usr/share/wine/fonts /usr/share/fonts/truetype/liberation}"
(
    flock 9
    if "$server" -p"$linger" </dev/null >/dev/null 2>&1 9>&-; then
        "$WINE" wineboot </dev/null >/dev/null 2>&1 9>&-
    fi
    fonts="$WINEPREFIX/drive_c/windows/Fonts"
    added=0
    for font in $(for dir in $wine_fonts; do ls "$dir"/*.ttf 2>/dev/null; done); do
        [ -f "$font" ] && [ ! -e "$fonts/${font##*/}" ] || continue
        mkdir -p "$fonts"
        ln -s "$font" "$fonts/" && added=1
    done
    if [ "$added" = 1 ]; then
        "$server" -k 9>&- || true
        "$server" -w 9>&- || true
        "$server" -p"$linger" </dev/null >/dev/null 2>&1 9>&-
    fi
) 9>"$WINEPREFIX.lock"

# Qt's offscreen platform has no font database of Windows' own: it reads
# the font files of one folder, here the prefix's Fonts.
if [ "${QT_QPA_PLATFORM:-}" = offscreen ] && [ -z "${QT_QPA_FONTDIR:-}" ]; then
    QT_QPA_FONTDIR="Z:$WINEPREFIX/drive_c/windows/Fonts"
    export QT_QPA_FONTDIR
fi
# Without a console window Qt sends its messages, and Qt Test its results,
# to the debugger rather than to our output.
: "${QT_FORCE_STDERR_LOGGING:=1}"
export QT_FORCE_STDERR_LOGGING
# Wine keeps the Unix environment's QT_* variables from Windows programs (so
# a desktop's Qt settings do not reach them) but passes WINEQT_* on as QT_*:
# the tests' QT_QPA_PLATFORM and the like go that way.
for var in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "WINE$var=\"\$$var\"; export WINE$var"
done

# A program that crashes would start Wine's debugger, which waits for
# nobody until the test's timeout: without it the crash ends the program.
WINEDLLOVERRIDES="winedbg.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEDLLOVERRIDES

if [ -n "${SOTRA_WINE_DLL_DIRS:-}" ]; then
    WINEPATH="$(printf '%s' "$SOTRA_WINE_DLL_DIRS" | sed 's|:/|;Z:/|g; s|^|Z:|')${WINEPATH:+;$WINEPATH}"
    export WINEPATH
fi

exec "$WINE" "$@"
