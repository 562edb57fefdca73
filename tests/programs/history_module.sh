#!/bin/sh
# The history window comes as a module of each program's own: the programs
# do not need Qt Charts to start, and the demo, opening its history window
# at once with --history-minutes, finds its module beside it and opens it.
#   history_module.sh SOTRA-MONITOR SOTRA-MONITOR-DEMO
failed=0
fail() { echo "FAIL: $*"; failed=1; }
command -v readelf >/dev/null || { echo "readelf missing"; exit 77; }
for program in "$@"; do
    [ -f "$program-history.so" ] || fail "no $program-history.so beside $program"
    if readelf -d "$program" | grep -q 'NEEDED.*libQt6Charts'; then
        fail "$(basename "$program") needs Qt Charts to start"
    fi
done
demo=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Nothing of the user's: settings and data go to the test's folder.
HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data XDG_RUNTIME_DIR=$dir/run \
    QT_QPA_PLATFORM=offscreen "$demo" --history-minutes 5 --quit-after 1500 >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" = 0 ] || { fail "the demo ended with $status"; sed 's/^/  stderr: /' "$dir/err" | head -5; }
if grep -q 'История недоступна' "$dir/err"; then
    fail "the demo could not open its history window"
    grep 'История недоступна' "$dir/err" | sed 's/^/  stderr: /'
fi
exit $failed
