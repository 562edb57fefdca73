#!/bin/bash
# sotra-probe --watch --simulate: CSV lines of the three simulated sensors,
# SIGTERM ends it with status 0, a bad option gives status 3 and the usage.
#   watch_simulated.sh SOTRA_PROBE
set -uo pipefail
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$probe" --watch --simulate --format csv > "$work/out" 2> "$work/err" &
pid=$!
for _ in $(seq 100); do
    [ "$(grep -c '^20' "$work/out" 2>/dev/null)" -ge 3 ] && break
    sleep 0.1
done
kill -TERM "$pid"
wait "$pid"; rc=$?
[ "$rc" -eq 0 ] || { echo "exit status $rc after SIGTERM"; cat "$work/err"; exit 1; }
head -n 1 "$work/out" | grep -qx 'time_utc,sensor,temperature_c,humidity_pct,level_out,toffs_c,disptime_s,ton_c,toff_c,hon_pct,hoff_pct,active_high' ||
    { echo "no header:"; cat "$work/out"; exit 1; }
for i in 1 2 3; do
    grep -Eq "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z,sim-$i,$((20 + i)),$((40 + i)),[01],0,5,10,50,10,90,1$" "$work/out" ||
        { echo "no line of sim-$i:"; cat "$work/out"; exit 1; }
done

"$probe" --watch --format xml > "$work/bad" 2>&1; rc=$?
[ "$rc" -eq 3 ] || { echo "bad option gave status $rc"; exit 1; }
grep -q '^Usage: sotra-probe' "$work/bad" || { echo "no usage after a bad option"; cat "$work/bad"; exit 1; }
echo "watch: lines of three sensors, exit 0 on SIGTERM, 3 on a bad option"
