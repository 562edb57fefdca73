#!/bin/sh
# The exporter's unit with the MQTT override shipped beside it still rates
# 2.0 or lower in systemd-analyze security (offline, in a root of its own:
# nothing of this machine's systemd is read or changed).
#   unit_rating.sh UNIT OVERRIDE
command -v systemd-analyze >/dev/null || { echo "systemd-analyze not installed; skipped"; exit 77; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/etc/systemd/system/sotra-exporter.service.d"
cp "$1" "$root/etc/systemd/system/sotra-exporter.service"
cp "$2" "$root/etc/systemd/system/sotra-exporter.service.d/mqtt.conf"
systemd-analyze security --offline=true --root="$root" --no-pager sotra-exporter.service > "$root/out" 2>&1 ||
    { cat "$root/out"; exit 1; }
rating=$(sed -n 's/.*Overall exposure level for sotra-exporter.service: \([0-9.]*\).*/\1/p' "$root/out")
grep -q 'LoadCredential\|mqtt' "$root/etc/systemd/system/sotra-exporter.service.d/mqtt.conf" || exit 1
[ -n "$rating" ] || { cat "$root/out"; exit 1; }
echo "sotra-exporter.service with the MQTT override: exposure $rating"
awk -v r="$rating" 'BEGIN { exit !(r <= 2.0) }' || { grep -v '✓' "$root/out"; exit 1; }
