# Scenarios of long and awkward use for the monitor, sourced by
# run_scenarios.sh (which defines ctl, record, note, wait_until, $sensor1,
# $sensor2, $control, $log and $E2E_MONITOR). Each records its PASS/FAIL
# line and the NOTE lines with the figures the monitor measured.

# Runs the monitor test ($2...) and records its PASS/FAIL and NOTE lines; a
# run that fails without saying which scenario failed is recorded as
# failing $1.
run_long_use() {
    label=$1
    shift
    lines=/tmp/long-use-$$.out
    started=$(uptime_s)
    "$@" >"$lines" 2>>"$log"
    rc=$?
    cat "$lines" >>"$log"
    grep -E '^(PASS|FAIL|NOTE) ' "$lines" | while IFS= read -r line; do record "$line"; done
    if [ "$rc" != 0 ] && ! grep -q '^FAIL ' "$lines"; then
        record "FAIL $label sotra-e2e-monitor ended with status $rc before reporting (see scenarios.log)"
    fi
    record "NOTE $label took $(awk -v a="$started" -v b="$(uptime_s)" 'BEGIN { printf "%.1f", b - a }') s"
    rm -f "$lines"
}

# 11 and 12, as root: the sensor replugged a hundred times; two sensors with
# the held one pulled.
monitor_long_use() {
    if [ -z "$E2E_MONITOR" ]; then
        record "FAIL 11-12 the long-use scenarios: sotra-e2e-monitor is not built"
        return
    fi
    note "scenarios 11-12: long use"
    run_long_use 11-12 env QT_QPA_PLATFORM=offscreen timeout 480 "$E2E_MONITOR" --scenario long-use \
        --sensor "$sensor1" --second "$sensor2" --cycles "${E2E_REPLUG_CYCLES:-100}"
}

# 8c, as user nobody while no rule opens the sensor's node: the monitor's
# timer keeps its ticks while the sensor arrives and is refused.
monitor_ticks_while_refused() {
    if [ -z "$E2E_MONITOR" ]; then
        record "FAIL 8c the monitor's ticks while refused: sotra-e2e-monitor is not built"
        return
    fi
    note "scenario 8c: ticks while the sensor is refused"
    home=$control/nobody-ticks
    mkdir -p "$home"
    chown 65534:65534 "$home"
    chmod 700 "$home"
    run_long_use 8c setpriv --reuid=65534 --regid=65534 --clear-groups \
        env QT_QPA_PLATFORM=offscreen HOME="$home" XDG_RUNTIME_DIR="$home" \
        timeout 60 "$E2E_MONITOR" --scenario refused-ticks --sensor "$sensor1"
}
