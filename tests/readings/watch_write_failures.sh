#!/bin/bash
# sotra-probe --watch --simulate where its lines cannot all be written: each
# row of the table must end the program with status 4 and say why once on
# stderr, with the system's reason. An append to a log keeps one header, and
# the first line reaches a pipe while the program still runs (it is not held
# in a buffer).
#   watch_write_failures.sh SOTRA_PROBE
set -uo pipefail
probe=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The row's status and the reason said on stderr, exactly once.
check() {  # check NAME STATUS REASON
    local name=$1 rc=$2 reason=$3 said
    said=$(grep -c "^sotra-probe: cannot write the readings: $reason\$" "$work/err")
    [ "$rc" -eq 4 ] || fail "$name: status $rc, not 4"
    [ "$said" -eq 1 ] || { fail "$name: \"$reason\" said $said times"; cat "$work/err"; }
    [ "$rc" -eq 4 ] && [ "$said" -eq 1 ] && echo "ok: $name: status 4, \"$reason\""
}

timeout 20 "$probe" --watch --simulate > /dev/full 2> "$work/err"
check "a full disk (/dev/full)" $? "No space left on device"

timeout 20 "$probe" --watch --simulate --format jsonl >&- 2> "$work/err"
check "a closed stdout" $? "Bad file descriptor"

timeout 20 "$probe" --watch --simulate 2> "$work/err" | head -n 2 > /dev/null
check "a pipe whose reader exits" "${PIPESTATUS[0]}" "Broken pipe"

# An append to a log that holds a header and a line already.
printf 'time_utc,sensor,temperature_c,humidity_pct,level_out,toffs_c,disptime_s,ton_c,toff_c,hon_pct,hoff_pct,active_high\n2026-01-01T00:00:00.000Z,usb-1-1,20,40,0,0,5,10,50,10,90,1\n' > "$work/log.csv"
"$probe" --watch --simulate >> "$work/log.csv" 2> "$work/err" &
pid=$!
for _ in $(seq 100); do
    [ "$(grep -c ',sim-' "$work/log.csv")" -ge 3 ] && break
    sleep 0.1
done
kill -TERM "$pid"; wait "$pid"; rc=$?; pid=
headers=$(grep -c '^time_utc,' "$work/log.csv")
[ "$rc" -eq 0 ] && [ "$headers" -eq 1 ] && [ "$(grep -c ',sim-' "$work/log.csv")" -ge 3 ] &&
    echo "ok: an append to an existing CSV: one header, status 0" ||
    { fail "append: status $rc, $headers headers"; cat "$work/log.csv"; }

# The first reading reaches a pipe while the program is still running.
exec 3< <(exec "$probe" --watch --simulate 2> /dev/null)
reader_pid=$!
if read -r -t 10 header <&3 && read -r -t 10 line <&3; then
    if kill -0 "$reader_pid" 2>/dev/null; then
        echo "ok: the first line arrives while it runs: $line"
    else
        fail "the program ended before its first line was read"
    fi
else
    fail "no first line within 10 s through a pipe (held in a buffer?)"
fi
kill -TERM "$reader_pid" 2>/dev/null
exec 3<&-

[ "$failed" -eq 0 ] && echo "watch: every failed write said once with status 4"
exit "$failed"
