#!/bin/sh
# Runs the real sotra-probe on a machine without HID devices: it must say so
# and exit 1. Skipped (77) where HID devices exist.
probe="$1"
if [ -n "$(ls -A /sys/class/hidraw 2>/dev/null)" ]; then
    echo "this machine has hidraw devices; skipping"
    exit 77
fi
out=$("$probe")
status=$?
printf '%s\n' "$out"
[ "$status" -eq 1 ] || { echo "expected exit status 1, got $status"; exit 1; }
printf '%s\n' "$out" | grep -qx 'sotra-probe: no HID device found' || { echo "no 'no HID device' line"; exit 1; }
printf '%s\n' "$out" | grep -qx 'result: no sensor found' || { echo "no result line"; exit 1; }
"$probe" --help | grep -q 'Exit status' || { echo "--help does not document the exit status"; exit 1; }
exit 0
