#!/bin/sh
# with_desktop.sh PROGRAM [ARGS...]: runs PROGRAM on a desktop of its own: an
# X display (Xvfb), a private D-Bus session bus with dunst serving
# notifications, and trayer as the tray. The Notify calls on the bus are
# logged to the file SOTRA_TEST_DBUS_LOG names, so the program can check
# what it sent. Exits 77 (skipped) where a part is missing.
set -eu
for tool in Xvfb dbus-run-session dbus-monitor dunst dunstctl trayer; do
  command -v "$tool" >/dev/null || { echo "with_desktop.sh: $tool missing" >&2; exit 77; }
done
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "with_desktop.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export SOTRA_TEST_DBUS_LOG="$work/notify.log"
export QT_QPA_PLATFORM=xcb
export HOME="$work"
# Inside the private bus: the server, the log of its calls, the tray, then
# the program; the helpers go when the bus does.
dbus-run-session -- sh -c '
  dbus-monitor --session "interface=org.freedesktop.Notifications,member=Notify" >"$SOTRA_TEST_DBUS_LOG" 2>&1 &
  monitor=$!
  dunst >/dev/null 2>&1 &
  dunst=$!
  trayer --SetDockType true >/dev/null 2>&1 &
  trayer=$!
  status=0
  "$@" || status=$?
  kill $monitor $dunst $trayer 2>/dev/null || true
  exit $status
' sh "$@"
