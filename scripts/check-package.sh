#!/bin/bash
# Builds the Debian package by the README's own lines (read from it, so the
# package checked is the one a user builds), checks it with lintian, installs
# it on this machine, checks that what it installs is where a desktop expects
# it and works (the exporter too, as its service's user, and the unit's
# sandbox rating), removes it (the service stopped and disabled), purges it
# and checks that nothing of it is left; last, that `cmake --install` creates
# the exporter's user and group as the package does.
#
#   scripts/check-package.sh [--source DIR]
#
# Needs root (it runs apt-get) and a machine one may install packages on.
# Exits 0 when every check passes, 77 when it cannot run here, 1 otherwise.
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source_dir=$repo_root

while [ $# -gt 0 ]; do
    case "$1" in
        --source) source_dir=$(cd "$2" && pwd); shift 2 ;;
        -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "check-package: unknown argument: $1" >&2; exit 1 ;;
    esac
done
# Where the README's lines build it: the release preset's folder.
build_dir=$source_dir/build/release

package=sotra-monitor
monitor_pid=
installed_by_us=0
work=$(mktemp -d)

step() { printf '\n== %s\n' "$*"; }
fail() {
    echo "check-package: FAILED: $*" >&2
    exit 1
}

cleanup() {
    if [ -n "$monitor_pid" ] && kill -0 "$monitor_pid" 2>/dev/null; then
        kill -KILL "$monitor_pid" 2>/dev/null || true
    fi
    # A failed check must not leave the package on the machine.
    if [ "$installed_by_us" = 1 ]; then
        echo "check-package: purging $package after a failure" >&2
        timeout 300 apt-get remove --purge -y "$package" >/dev/null 2>&1 || true
    fi
    [ -n "${exporter_pid:-}" ] && kill -KILL "$exporter_pid" 2>/dev/null || true
    [ "$(type -t drop_user)" = function ] && drop_user
    # cmake --install (as root) leaves its list of files in the user's build folder.
    if [ -n "${SUDO_UID:-}" ] && [ -d "${build_dir:-}" ]; then
        find "$build_dir" -maxdepth 1 -name 'install_manifest*.txt' -user 0 \
            -exec chown "$SUDO_UID:$SUDO_GID" {} + 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "check-package: FAILED: unexpected error at line $LINENO" >&2' ERR

if [ "$(id -u)" != 0 ]; then
    echo "check-package: must run as root (it installs the package); skipped" >&2
    exit 77
fi
for tool in cmake cpack apt-get dpkg dpkg-deb desktop-file-validate appstreamcli timeout lintian help2man \
            systemd-analyze curl setpriv; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "check-package: $tool not found; skipped" >&2; exit 77; }
done

# The exporter's user may be here from before; only one this check made is
# taken away again.
user_was_here=0
getent passwd sotra-exporter >/dev/null && user_was_here=1
drop_user() {
    if [ "$user_was_here" = 0 ]; then
        userdel sotra-exporter 2>/dev/null || true
        groupdel sotra-exporter 2>/dev/null || true
    fi
}

if [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)" = installed ]; then
    fail "$package is already installed; remove it first (apt-get remove --purge $package)"
fi

# Run through sudo, the README's build lines run as the user who ran it, as
# they do for a user, and the checkout's build folder stays theirs; only the
# install is root's.
as_user() {
    if [ -n "${SUDO_UID:-}" ] && [ "$SUDO_UID" != 0 ]; then
        setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --init-groups \
            env HOME="$(getent passwd "$SUDO_UID" | cut -d: -f6)" "$@"
    else
        "$@"
    fi
}

step "build the .deb by the README's lines ($build_dir)"
# The block of shell lines under "Debian package" in the README, each run in
# the source folder as written; its `sudo apt-get install` line is the
# install step further down.
mapfile -t recipe < <(awk '
    /^- \*\*Debian package\*\*/ { found = 1 }
    found && /^ *```sh *$/ { inside = 1; next }
    inside && /^ *```/ { exit }
    inside { sub(/^ +/, ""); print }' "$source_dir/README.md")
[ ${#recipe[@]} -gt 0 ] || fail "README.md has no block of shell lines under \"Debian package\""
installs=0
touch "$work/before-build"
for line in "${recipe[@]}"; do
    case $line in
        "sudo apt-get install ./build/release/${package}_*.deb"*) installs=1; continue ;;
        sudo\ *) fail "the README's package lines ask for root beyond installing the .deb: $line" ;;
    esac
    echo "+ $line"
    (cd "$source_dir" && as_user bash -euo pipefail -c "$line") || fail "the README's line failed: $line"
done
[ "$installs" = 1 ] || fail "the README's package lines do not install ./build/release/${package}_*.deb"
mapfile -t debs < <(find "$build_dir" -maxdepth 1 -name "${package}_*.deb" -newer "$work/before-build")
[ ${#debs[@]} -eq 1 ] || fail "expected one new ${package}_*.deb in $build_dir, found ${#debs[@]}"
deb=${debs[0]}
dpkg-deb --info "$deb"

step "lintian"
# Errors and warnings fail; the informational tags are printed only.
if ! lintian --fail-on error,warning --display-info "$deb" > "$work/lintian.log" 2>&1; then
    cat "$work/lintian.log" >&2
    fail "lintian found errors or warnings in $deb"
fi
cat "$work/lintian.log"
echo "ok   lintian: no errors, no warnings"

# The package's own list of files (not directories) is what must appear and
# later vanish. Directories are remembered if they did not exist before, so
# the purge can be checked to have taken them away too.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' > "$work/entries"
grep -v '/$' "$work/entries" > "$work/files" || true
: > "$work/new-dirs"
while read -r dir; do
    if [ -n "$dir" ] && [ ! -e "$dir" ]; then echo "$dir" >> "$work/new-dirs"; fi
done < <(grep '/$' "$work/entries" | sed 's|/$||')
[ -s "$work/files" ] || fail "the package holds no files"

step "install $deb"
installed_by_us=1
DEBIAN_FRONTEND=noninteractive timeout 600 apt-get -q install -y "$deb" || fail "apt-get install of $deb failed"
[ "$(dpkg-query -W -f='${db:Status-Status}' "$package")" = installed ] ||
    fail "dpkg does not list $package as installed"

step "files are where they belong"
app_id=ru.morvena.SotraMonitor
expected=(
    /usr/bin/sotra-monitor
    /usr/bin/sotra-probe
    "/usr/share/applications/$app_id.desktop"
    "/usr/share/metainfo/$app_id.metainfo.xml"
    /usr/share/icons/hicolor/16x16/apps/sotra-monitor.png
    /usr/share/icons/hicolor/32x32/apps/sotra-monitor.png
    /usr/share/icons/hicolor/48x48/apps/sotra-monitor.png
    /usr/share/icons/hicolor/256x256/apps/sotra-monitor.png
    /usr/share/icons/hicolor/scalable/apps/sotra-monitor.svg
    /usr/lib/udev/rules.d/70-sotra-sens.rules
    /usr/bin/sotra-exporter
    /usr/lib/systemd/system/sotra-exporter.service
    /usr/lib/sysusers.d/sotra-exporter.conf
    /usr/share/doc/sotra-monitor/copyright
    /usr/share/doc/sotra-monitor/changelog.Debian.gz
    /usr/share/man/man1/sotra-monitor.1.gz
    /usr/share/man/man1/sotra-monitor-demo.1.gz
    /usr/share/man/man1/sotra-probe.1.gz
    /usr/share/man/man1/sotra-exporter.1.gz
)
missing=0
for f in "${expected[@]}"; do
    if [ -f "$f" ]; then
        echo "ok   $f"
    else
        echo "MISSING $f" >&2
        missing=1
    fi
done
[ -f /usr/bin/sotra-monitor-demo ] && echo "ok   /usr/bin/sotra-monitor-demo"
[ "$missing" = 0 ] || fail "installed files are missing (see above)"
for f in /usr/bin/sotra-monitor /usr/bin/sotra-probe; do
    [ -x "$f" ] || fail "$f is not executable"
done
while read -r f; do
    [ -e "$f" ] || fail "$f is in the package but not on disk"
done < "$work/files"

step "metadata validates"
desktop_out=$(timeout 60 desktop-file-validate /usr/share/applications/$app_id.desktop 2>&1) ||
    fail "desktop-file-validate rejected the desktop entry: $desktop_out"
[ -z "$desktop_out" ] || fail "desktop-file-validate complained: $desktop_out"
echo "ok   desktop entry"
timeout 60 appstreamcli validate --no-net /usr/share/metainfo/$app_id.metainfo.xml ||
    fail "appstreamcli rejected the metainfo"

step "the exporter's unit verifies and is not enabled"
timeout 60 systemd-analyze verify /usr/lib/systemd/system/sotra-exporter.service ||
    fail "systemd-analyze verify rejected sotra-exporter.service"
[ ! -e /etc/systemd/system/multi-user.target.wants/sotra-exporter.service ] ||
    fail "the package enabled sotra-exporter.service"
echo "ok   sotra-exporter.service"
getent group sotra-exporter >/dev/null || fail "the package did not create the sotra-exporter group"
echo "ok   the sotra-exporter user and group exist"

step "the exporter's sandbox rating (systemd-analyze security, 2.0 or lower)"
timeout 60 systemd-analyze security --offline=true --no-pager \
    /usr/lib/systemd/system/sotra-exporter.service > "$work/security.log" 2>&1 ||
    { cat "$work/security.log" >&2; fail "systemd-analyze security failed"; }
rating=$(sed -n 's/.*Overall exposure level for sotra-exporter.service: \([0-9.]*\).*/\1/p' "$work/security.log")
[ -n "$rating" ] || { cat "$work/security.log" >&2; fail "no exposure level in systemd-analyze's output"; }
echo "sotra-exporter.service: exposure $rating"
awk -v r="$rating" 'BEGIN { exit !(r <= 2.0) }' ||
    { grep -v '✓' "$work/security.log" >&2; fail "the unit rates $rating, above 2.0"; }
echo "ok   exposure $rating (2.0 or lower)"

step "the alerting rules and the MQTT override beside the unit"
share=/usr/share/sotra-exporter
for f in "$share/sotra-exporter.rules.yml" "$share/sotra-exporter-mqtt.conf"; do
    [ -f "$f" ] || fail "$f is not installed"
done
if command -v promtool >/dev/null 2>&1; then
    timeout 60 promtool check rules "$share/sotra-exporter.rules.yml" ||
        fail "promtool rejects the installed alerting rules"
fi
"$source_dir/tests/alerts/unit_rating.sh" /usr/lib/systemd/system/sotra-exporter.service \
    "$share/sotra-exporter-mqtt.conf" || fail "the unit with the MQTT override rates above 2.0"
echo "ok   the rules and the override; the unit with it rates 2.0 or lower"

step "the exporter serves its metrics"
# As the service runs it where systemd runs: the unit itself, on simulated
# sensors and a port of its own through a runtime drop-in. Where systemd is
# not running (containers, chroots) the program runs as the service's user
# with the unit's command, outside the sandbox.
port=19873
exporter_args="--simulate 2 --listen 127.0.0.1:$port"
exec_start=$(sed -n 's/^ExecStart=\(.*\)/\1/p' /usr/lib/systemd/system/sotra-exporter.service | tail -n 1)
[ -n "$exec_start" ] || fail "the unit has no ExecStart"
if [ -d /run/systemd/system ]; then
    mkdir -p /run/systemd/system/sotra-exporter.service.d
    printf '[Service]\nExecStart=\nExecStart=%s %s\n' "$exec_start" "$exporter_args" \
        > /run/systemd/system/sotra-exporter.service.d/check.conf
    systemctl daemon-reload
    systemctl start sotra-exporter.service || fail "systemctl start sotra-exporter failed"
    exporter_how="the unit, under systemd"
else
    # shellcheck disable=SC2086  # the unit's command line, split as systemd splits it
    setpriv --reuid=sotra-exporter --regid=sotra-exporter --init-groups --inh-caps=-all \
        $exec_start $exporter_args > "$work/exporter.log" 2>&1 &
    exporter_pid=$!
    exporter_how="as sotra-exporter (no systemd running here: outside the sandbox)"
fi
metrics_ok=0
for _ in $(seq 50); do
    if curl -sf "http://127.0.0.1:$port/metrics" > "$work/metrics.txt" 2>/dev/null &&
            grep -q '^sotra_temperature_celsius{' "$work/metrics.txt"; then
        metrics_ok=1; break
    fi
    sleep 0.2
done
if [ -d /run/systemd/system ]; then
    systemctl stop sotra-exporter.service || true
    rm -rf /run/systemd/system/sotra-exporter.service.d
    systemctl daemon-reload
else
    kill -TERM "$exporter_pid" 2>/dev/null || true
    wait "$exporter_pid" 2>/dev/null || true
fi
[ "$metrics_ok" = 1 ] || { cat "$work/exporter.log" 2>/dev/null >&2 || true; fail "the exporter served no readings on 127.0.0.1:$port ($exporter_how)"; }
echo "ok   /metrics with readings, $exporter_how"

step "sotra-probe --help from the PATH"
[ "$(command -v sotra-probe)" = /usr/bin/sotra-probe ] ||
    fail "sotra-probe on the PATH is '$(command -v sotra-probe || true)', not /usr/bin/sotra-probe"
probe_out=$(timeout 10 sotra-probe --help 2>&1) ||
    fail "sotra-probe --help failed: $probe_out"
[ -n "$probe_out" ] || fail "sotra-probe --help printed nothing"
printf '%s\n' "$probe_out"

step "sotra-monitor starts and keeps running"
# In a home of its own, so that its history and settings stay in $work.
mkdir -p "$work/home"
HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config \
    XDG_CACHE_HOME=$work/home/.cache QT_QPA_PLATFORM=offscreen sotra-monitor > "$work/monitor.log" 2>&1 &
monitor_pid=$!
sleep 2
if ! kill -0 "$monitor_pid" 2>/dev/null; then
    rc=0; wait "$monitor_pid" || rc=$?
    monitor_pid=
    cat "$work/monitor.log" >&2
    fail "sotra-monitor exited within two seconds (status $rc)"
fi
kill -TERM "$monitor_pid"
for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$monitor_pid" 2>/dev/null || break
    sleep 0.2
done
kill -KILL "$monitor_pid" 2>/dev/null || true
wait "$monitor_pid" 2>/dev/null || true
monitor_pid=
echo "ok   still running after 2 s"

step "the history window's module: private, and opened by the installed demo"
# In the programs' private folder under the library folder (GNUInstallDirs
# says which: /usr/lib, or /usr/lib/<triplet> when configured for /usr).
for program in sotra-monitor sotra-monitor-demo; do
    module=$(grep -E "^/usr/lib/([^/]+/)?sotra-monitor/$program-history\.so$" "$work/entries" | head -n 1 || true)
    [ -n "$module" ] && [ -f "$module" ] || fail "$program-history.so is not installed into a private folder"
    if readelf -d "/usr/bin/$program" | grep -q 'NEEDED.*libQt6Charts'; then
        fail "/usr/bin/$program needs Qt Charts to start"
    fi
    echo "ok   $module; /usr/bin/$program starts without Qt Charts"
done
HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config \
    XDG_CACHE_HOME=$work/home/.cache QT_QPA_PLATFORM=offscreen \
    timeout 30 sotra-monitor-demo --history-minutes 5 --quit-after 1500 > "$work/demo.log" 2>&1 ||
    { cat "$work/demo.log" >&2; fail "sotra-monitor-demo with its history window failed"; }
if grep -q 'История недоступна' "$work/demo.log"; then
    cat "$work/demo.log" >&2
    fail "the installed sotra-monitor-demo did not find its history module"
fi
echo "ok   the installed demo opened its history window"

step "remove: the service stopped and disabled"
# Enabled as `systemctl enable` does (a link), so the removal has a link to take away.
wants=/etc/systemd/system/multi-user.target.wants/sotra-exporter.service
mkdir -p "$(dirname "$wants")"
ln -sf /usr/lib/systemd/system/sotra-exporter.service "$wants"
[ -L "$wants" ] || fail "could not enable sotra-exporter.service for the check"
DEBIAN_FRONTEND=noninteractive timeout 300 apt-get -q remove -y "$package" || fail "apt-get remove failed"
[ ! -e "$wants" ] && [ ! -L "$wants" ] || fail "apt-get remove left $wants"
if [ -d /run/systemd/system ] && systemctl is-active --quiet sotra-exporter.service; then
    fail "sotra-exporter.service still runs after apt-get remove"
fi
echo "ok   no enable link left"

step "purge"
DEBIAN_FRONTEND=noninteractive timeout 300 apt-get -q remove --purge -y "$package" || fail "apt-get remove --purge failed"
installed_by_us=0
status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
case "$status" in
    ""|not-installed) ;;
    *) fail "dpkg still lists $package after the purge (status $status)" ;;
esac
left=0
while read -r f; do
    if [ -e "$f" ] || [ -L "$f" ]; then echo "LEFT $f" >&2; left=1; fi
done < "$work/files"
while read -r d; do
    if [ -e "$d" ]; then echo "LEFT $d/" >&2; left=1; fi
done < "$work/new-dirs"
[ "$left" = 0 ] || fail "files of $package remain after the purge (see above)"
echo "ok   nothing left"

step "cmake --install creates the exporter's user and group"
drop_user
destdir=$work/destdir
DESTDIR=$destdir cmake --install "$build_dir" > "$work/install-destdir.log" 2>&1 ||
    { cat "$work/install-destdir.log" >&2; fail "cmake --install under DESTDIR failed"; }
grep -q 'Not creating the sotra-exporter user' "$work/install-destdir.log" ||
    fail "cmake --install under DESTDIR did not say it leaves the user to the package"
if [ "$user_was_here" = 0 ] && getent group sotra-exporter >/dev/null; then
    fail "cmake --install under DESTDIR created the sotra-exporter group on this system"
fi
echo "ok   not under DESTDIR"
# Into a prefix of its own (not the live /usr, which the package check keeps
# clean), as root and without DESTDIR: as an install into the system.
cmake --install "$build_dir" --prefix "$work/prefix" > "$work/install-system.log" 2>&1 ||
    { cat "$work/install-system.log" >&2; fail "cmake --install failed"; }
getent group sotra-exporter >/dev/null ||
    { cat "$work/install-system.log" >&2; fail "cmake --install did not create the sotra-exporter group"; }
drop_user
echo "ok   the group is there after cmake --install"

printf '\ncheck-package: all checks passed\n'
