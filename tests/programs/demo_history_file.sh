#!/bin/sh
# The exit path through the real program: the demo on its simulated sensor,
# offscreen, keeping its readings in a named history file with the store's
# shipped options. A batch goes out within its 5 s while it runs; the
# readings of the last seconds, which come while the writer waits for its
# next batch, are on disk once the program has ended, and the file is closed
# (no WAL left beside it).
#   demo_history_file.sh SOTRA-MONITOR-DEMO
demo=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file=$dir/kept/history.sqlite3
failed=0
fail() { echo "FAIL: $*"; failed=1; }
rows() { sqlite3 "$file" "SELECT count(*) FROM reading" 2>/dev/null || echo 0; }
now_ms() { date +%s%3N; }

# Nothing of the user's: settings and data go to the test's folder.
HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data XDG_RUNTIME_DIR=$dir/run \
    QT_QPA_PLATFORM=offscreen "$demo" --history-file "$file" --quit-after 9000 --steady \
    >"$dir/out" 2>"$dir/err" &
pid=$!
# The batch spacing as shipped: within 7 s a batch has been written.
sleep 7
while_running=$(rows)
wait $pid
status=$?
ended=$(now_ms)
[ "$status" = 0 ] || { fail "the demo ended with $status"; sed 's/^/  stderr: /' "$dir/err" | head -5; }
[ "$while_running" -ge 3 ] || fail "$while_running readings on disk 7 s after the start: no batch every 5 s"
at_end=$(rows)
newest=$(sqlite3 "$file" "SELECT max(t) FROM reading")
[ "$at_end" -gt "$while_running" ] || fail "$at_end readings at the end, $while_running while running"
[ $((ended - ${newest:-0})) -le 2500 ] || fail "the newest reading on disk came $((ended - ${newest:-0})) ms before the end"
[ ! -e "$file-wal" ] || fail "the store was not closed: $file-wal is left"
[ "$(sqlite3 "$file" "SELECT sum(samples) FROM minute")" = "$at_end" ] || fail "the minutes do not count every reading"
echo "readings: $while_running at 7 s, $at_end at the end; the newest $((ended - ${newest:-0})) ms before it"
exit $failed
