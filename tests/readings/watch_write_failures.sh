#!/bin/bash
# sotra-probe --watch --simulate where its lines cannot all be written: each
# row of the table must end the program with status 4 and say why once on
# stderr, with the system's reason (in the test's own locale, as the program
# says it); a line that does not fit into a file leaves no part of it there.
# An append to a log keeps one header, a log emptied under it by logrotate's
# copytruncate gets its header again, SIGTERM ends it while a write waits on a
# full pipe, and the first line reaches a pipe while the program still runs
# (it is not held in a buffer).
#   watch_write_failures.sh SOTRA_PROBE
set -uo pipefail
probe=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
header='time_utc,sensor,temperature_c,humidity_pct,level_out,toffs_c,disptime_s,ton_c,toff_c,hon_pct,hoff_pct,active_high'

# The system's text for an errno name, in this locale, as strerror(3) gives it.
reason() { perl -MPOSIX -e 'binmode STDOUT, ":utf8"; print strerror(eval "POSIX::$ARGV[0]()")' "$1"; }

# The row's status and the reason said on stderr, exactly once.
check() {  # check NAME STATUS ERRNO
    local name=$1 rc=$2 text said
    text=$(reason "$3")
    said=$(grep -cxF "sotra-probe: cannot write the readings: $text" "$work/err")
    [ "$rc" -eq 4 ] || fail "$name: status $rc, not 4"
    [ "$said" -eq 1 ] || { fail "$name: \"$text\" said $said times"; cat "$work/err"; }
    [ "$rc" -eq 4 ] && [ "$said" -eq 1 ] && echo "ok: $name: status 4, \"$text\""
}

# Waits until FILE holds at least N lines of the simulated sensors.
lines_of_sensors() {  # lines_of_sensors FILE N
    for _ in $(seq 100); do
        [ "$(grep -c ',sim-' "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

timeout 20 "$probe" --watch --simulate > /dev/full 2> "$work/err"
check "a full disk (/dev/full)" $? ENOSPC

timeout 20 "$probe" --watch --simulate --format jsonl >&- 2> "$work/err"
check "a closed stdout" $? EBADF

timeout 20 "$probe" --watch --simulate 2> "$work/err" | head -n 2 > /dev/null
check "a pipe whose reader exits" "${PIPESTATUS[0]}" EPIPE

# A log that cannot grow by a whole line, as on a full disk: a file size limit
# of 1 KiB (ulimit -f) gives the kernel's own short write, and the line that
# does not fit must leave nothing behind. Then the next run appends its lines
# each on a line of its own.
{
    echo "$header"
    for i in $(seq 15); do echo "2026-01-01T00:00:$((10 + i)).000Z,usb-1-1,20,40,0,0,5,10,50,10,90,1"; done
} > "$work/limited.csv"
cp "$work/limited.csv" "$work/limited.before"
(ulimit -f 1; exec timeout 20 "$probe" --watch --simulate >> "$work/limited.csv" 2> "$work/err")
check "a log at its size limit" $? EFBIG
cmp -s "$work/limited.csv" "$work/limited.before" && echo "ok: the line that did not fit left nothing" ||
    { fail "a part of the line that did not fit stayed"; tail -c 200 "$work/limited.csv" | od -c | tail -n 5; }
"$probe" --watch --simulate >> "$work/limited.csv" 2> "$work/err" &
pid=$!
lines_of_sensors "$work/limited.csv" 3 || fail "the next run wrote no lines"
kill -TERM "$pid"; wait "$pid"; pid=
bad=$(grep -v -x "$header" "$work/limited.csv" | awk -F, 'NF != 12' | head -n 3)
[ -z "$bad" ] && echo "ok: the next run's lines each on a line of its own" || fail "lines joined: $bad"

# logrotate's copytruncate copies the log, then cuts it to nothing under the
# running program: its next line comes with the header in front, at the
# file's start (never past its end, which would leave a hole of zeros where
# the log was opened without O_APPEND).
for how in '>>' '>'; do
    rm -f "$work/rotated.csv"
    if [ "$how" = '>>' ]; then "$probe" --watch --simulate >> "$work/rotated.csv" 2> "$work/err" &
    else "$probe" --watch --simulate > "$work/rotated.csv" 2> "$work/err" & fi
    pid=$!
    lines_of_sensors "$work/rotated.csv" 3 || fail "copytruncate ($how): no lines before the rotation"
    cp "$work/rotated.csv" "$work/rotated.csv.1" && truncate -s 0 "$work/rotated.csv"
    lines_of_sensors "$work/rotated.csv" 3 || fail "copytruncate ($how): no lines after the rotation"
    kill -TERM "$pid"; wait "$pid"; rc=$?; pid=
    problems=
    [ "$rc" -eq 0 ] || problems+=" status $rc;"
    [ "$(head -n 1 "$work/rotated.csv")" = "$header" ] || problems+=" no header at its start;"
    [ "$(grep -c '^time_utc,' "$work/rotated.csv")" -eq 1 ] || problems+=" not one header;"
    tr -d '\000' < "$work/rotated.csv" | cmp -s - "$work/rotated.csv" || problems+=" zeros in it;"
    [ -z "$problems" ] && echo "ok: copytruncate ($how): the header again at its start, status 0" ||
        { fail "copytruncate ($how):$problems"; head -c 300 "$work/rotated.csv" | od -c | head -n 8; }
done

# SIGTERM while a write waits on a full pipe (its reader stopped reading): it
# ends at once with status 0, the line given up. The pipe is a FIFO this shell
# holds open and fills to the last byte before the program starts.
mkfifo "$work/fifo"
exec 4<> "$work/fifo"
dd if=/dev/zero of="$work/fifo" bs=4096 count=256 oflag=nonblock 2> /dev/null
dd if=/dev/zero of="$work/fifo" bs=1 count=4096 oflag=nonblock 2> /dev/null
"$probe" --watch --simulate > "$work/fifo" 2> "$work/err" &
pid=$!
for _ in $(seq 100); do
    [ "$(cat "/proc/$pid/wchan" 2> /dev/null)" = pipe_write ] && break
    sleep 0.05
done
kill -TERM "$pid"
for _ in $(seq 50); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2> /dev/null; then
    fail "SIGTERM did not end it within 5 s while its write waited on a full pipe"
    kill -KILL "$pid"; wait "$pid"; pid=
else
    wait "$pid"; rc=$?; pid=
    [ "$rc" -eq 0 ] && ! grep -q 'cannot write' "$work/err" &&
        echo "ok: SIGTERM ends it while its write waits on a full pipe, status 0" ||
        { fail "SIGTERM with a full pipe: status $rc"; cat "$work/err"; }
fi
exec 4<&-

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
