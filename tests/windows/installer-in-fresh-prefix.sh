#!/usr/bin/env bash
# The Windows installer as a user runs it: sotra-monitor-<version>-win64-setup.exe
# (made by cpack-packages.sh, the windows.packages test) in a new Wine prefix,
# silently (/S), on the X display in DISPLAY. It must put the zip's files and
# the Start-menu entries where they belong and register its uninstaller in
# Windows' list of programs; the installed demo must show readings and the
# monitor its window; the uninstaller, started as that list starts it (/S),
# must remove every file, entry and key the installer made, and leave the
# user's own data (readings and settings made before the install) as it was.
#
#   installer-in-fresh-prefix.sh PACKAGES_DIR WORK_DIR
#
# SOTRA_WINE is the wine64 loader. Leaves the prefix, the screenshot and the
# file lists in WORK_DIR.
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
    echo "installer-in-fresh-prefix: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

setup=$(find "$packages" -maxdepth 1 -name 'sotra-monitor-*-win64-setup.exe' | head -n 1)
zip=$(find "$packages" -maxdepth 1 -name 'sotra-monitor-*-win64.zip' | head -n 1)
check "cpack made the installer and the zip" test -n "$setup" -a -n "$zip"
[ -n "$setup" ] && [ -n "$zip" ] || finish
echo "installer: $(basename "$setup"), $(du -k "$setup" | cut -f1) KiB"

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM QT_QPA_PLATFORM_PLUGIN_PATH SOTRA_WINE_DLL_DIRS
server="$(dirname "$wine")/wineserver"
trap '"$server" -k >/dev/null 2>&1' EXIT
WINE="$wine" "$run_under_wine" cmd /c exit >/dev/null 2>&1

# Runs a Windows command in the prefix; its output without Windows' line ends.
win() { "$wine" "$@" 2>/dev/null | tr -d '\r'; }
unix_path() { "$(dirname "$wine")/winepath" -u "$1" 2>/dev/null; }

drive_c="$WINEPREFIX/drive_c"
program_dir="$drive_c/Program Files/Sotra Monitor"
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Sotra Monitor"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sotra Monitor'

# The user's data, there before the install: readings and settings in the
# user's data folders (roaming and local) and settings in the registry, as
# Qt keeps them for organisation "morvena".
local_data="$(unix_path "$(win cmd /c echo %LOCALAPPDATA%)")/morvena/Sotra Monitor"
roaming_data="$(unix_path "$(win cmd /c echo %APPDATA%)")/morvena/Sotra Monitor"
mkdir -p "$local_data" "$roaming_data"
head -c 8192 /dev/urandom >"$local_data/history.sqlite3"
printf '[window]\nhistory_minutes=60\n' >"$roaming_data/Sotra Monitor.ini"
win reg add 'HKCU\Software\morvena\Sotra Monitor' /v history_minutes /t REG_SZ /d 60 /f >/dev/null
user_data_sums() { (cd "$local_data/.." && find . -type f -exec sha256sum {} +; cd "$roaming_data/.." && find . -type f -exec sha256sum {} +) | LC_ALL=C sort; }
user_data_before=$(user_data_sums)

timeout 180 "$wine" "$setup" /S >"$work/setup.log" 2>&1
status=$?
check "the silent install ends with status 0" test "$status" -eq 0

# The installed files: the zip's, and the uninstaller.
(cd "$work" && rm -rf zip && mkdir zip && cd zip && cmake -E tar xf "$zip")
zip_top=$(find "$work/zip" -mindepth 1 -maxdepth 1 -type d | head -n 1)
{ (cd "$zip_top" && find . -type f | sed 's|^\./||'); echo Uninstall.exe; } | LC_ALL=C sort >"$work/expected-files.txt"
if [ -d "$program_dir" ]; then
    (cd "$program_dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed-files.txt"
else
    : >"$work/installed-files.txt"
fi
check "the installer puts the zip's files and its uninstaller in Program Files\\Sotra Monitor" \
    diff -u "$work/expected-files.txt" "$work/installed-files.txt"

# Start-menu entries for every user, each pointing at its program.
lnk_target_is() {  # lnk_target_is LINK EXE: the shortcut names EXE
    local texts
    [ -f "$1" ] && texts=$(strings -a "$1"; strings -a -el "$1") && grep -qiF "$2" <<<"$texts"
}
check "Start menu: Sotra Monitor starts bin\\sotra-monitor.exe" \
    lnk_target_is "$start_menu/Sotra Monitor.lnk" 'bin\sotra-monitor.exe'
check "Start menu: Sotra Monitor (demo) starts bin\\sotra-monitor-demo.exe" \
    lnk_target_is "$start_menu/Sotra Monitor (demo).lnk" 'bin\sotra-monitor-demo.exe'
check "Start menu: Uninstall starts the uninstaller" \
    lnk_target_is "$start_menu/Uninstall.lnk" 'Uninstall.exe'

# Windows' list of programs.
uninstall_entry=$(win reg query "$uninstall_key")
printf '%s\n' "$uninstall_entry" | sed -n '/REG_/s/^ */  | /p'
check "the uninstaller is in the list of programs" \
    grep -q 'DisplayName.*REG_SZ.*Sotra Monitor' <<<"$uninstall_entry"
uninstall_string=$(sed -n 's/.*UninstallString *REG_SZ *//p' <<<"$uninstall_entry" | tr -d '"')
check "its uninstall command is the installed Uninstall.exe" \
    test "$uninstall_string" = 'C:\Program Files\Sotra Monitor\Uninstall.exe'

# The installed programs start from their folder, as the shortcuts start them.
run_installed() {  # run_installed PROGRAM [ARG...]: starts it, sets pid
    local program=$1; shift
    (cd "$program_dir/bin" && exec "$wine" "C:\\Program Files\\Sotra Monitor\\bin\\$program" "$@" \
        >"$work/$program.log" 2>&1) &
    pid=$!
}
run_installed sotra-monitor-demo.exe --quit-after 60000
check "the installed sotra-monitor-demo.exe shows readings" shoot_reading installed-demo "$pid" "$work/installed-demo.png"
stop_program "$pid"
run_installed sotra-monitor.exe
appeared=1
for _ in $(seq 500); do
    [ -n "$(window_id)" ] && { appeared=0; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
check "the installed sotra-monitor.exe shows its window" test "$appeared" = 0
stop_program "$pid"

# Uninstalling as the list of programs does, silently. NSIS's uninstaller
# runs from a copy of itself and returns at once: wait for it to finish.
timeout 60 "$wine" "$uninstall_string" /S >"$work/uninstall.log" 2>&1
for _ in $(seq 300); do
    [ ! -e "$program_dir/Uninstall.exe" ] && ! win reg query "$uninstall_key" >/dev/null 2>&1 && break
    sleep 0.2
done
leftovers=$( [ -d "$program_dir" ] && (cd "$program_dir" && find . | sed 's|^\./||') )
[ -n "$leftovers" ] && printf '%s\n' "$leftovers" | sed 's/^/  left behind: /'
check "the uninstaller removes the installed files and their folder" test ! -e "$program_dir"
check "the uninstaller removes the Start-menu entries" test ! -e "$start_menu"
check "the uninstaller leaves the list of programs" bash -c "! \"$wine\" reg query '$uninstall_key' >/dev/null 2>&1"
check "the user's data files are left as they were" test "$(user_data_sums)" = "$user_data_before"
check "the user's settings in the registry are left" \
    grep -q 'history_minutes.*REG_SZ.*60' <<<"$(win reg query 'HKCU\Software\morvena\Sotra Monitor')"
finish
