#!/bin/bash
# sotra-probe --watch --simulate: CSV lines of the three simulated sensors
# that a strict reader parses (every number column a plain number), SIGTERM
# ends it with status 0, a bad option gives status 3 and the way to --help.
#   watch_simulated.sh SOTRA_PROBE [LOCALE]
# With LOCALE the probe runs under LC_ALL=LOCALE: its lines must not change.
set -uo pipefail
probe=$1
locale=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
with_locale=()  # env replaces itself with the probe: $! stays the probe's pid
[ -n "$locale" ] && with_locale=(env "LC_ALL=$locale")

"${with_locale[@]}" "$probe" --watch --simulate --format csv > "$work/out" 2> "$work/err" &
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
# A strict reader: Python's csv module, float() of every number column (in
# the C locale, as any program reading the file back would).
LC_ALL=C python3 - "$work/out" <<'PY' || { echo "the CSV does not parse:"; cat "$work/out"; exit 1; }
import csv, datetime, sys
with open(sys.argv[1], newline="") as f:
    rows = list(csv.DictReader(f, strict=True))
assert rows, "no rows"
for row in rows:
    assert len(row) == 12 and None not in row, row
    datetime.datetime.strptime(row["time_utc"], "%Y-%m-%dT%H:%M:%S.%fZ")
    for name, value in row.items():
        if name not in ("time_utc", "sensor"):
            float(value)
PY

"$probe" --watch --format xml > "$work/bad" 2>&1; rc=$?
[ "$rc" -eq 3 ] || { echo "bad option gave status $rc"; exit 1; }
grep -qx "Try 'sotra-probe --help' for more information." "$work/bad" ||
    { echo "no word of --help after a bad option"; cat "$work/bad"; exit 1; }
echo "watch${locale:+ under $locale}: lines of three sensors, a strict CSV, exit 0 on SIGTERM, 3 on a bad option"
