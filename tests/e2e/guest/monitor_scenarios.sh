# Scenarios for the monitor, sourced by run_scenarios.sh (which defines ctl,
# record, note, wait_until, sensor_node, $sensor1, $sensor2, $control, $log
# and $E2E_MONITOR, $E2E_PROBE).

# Runs the monitor test ($2...) and records its PASS/FAIL lines; a run that
# fails without saying which scenario failed is recorded as failing $1.
run_monitor() {
    label=$1
    shift
    lines=/tmp/monitor-$$.out
    "$@" >"$lines" 2>>"$log"
    rc=$?
    cat "$lines" >>"$log"
    grep -E '^(PASS|FAIL) ' "$lines" | while IFS= read -r line; do record "$line"; done
    if [ "$rc" != 0 ] && ! grep -q '^FAIL ' "$lines"; then
        record "FAIL $label sotra-e2e-monitor ended with status $rc before reporting (see scenarios.log)"
    fi
    rm -f "$lines"
}

# 2-7, as root.
monitor_as_root() {
    if [ -z "$E2E_MONITOR" ]; then
        record "FAIL 2-7 the monitor scenarios: sotra-e2e-monitor is not built"
        return
    fi
    note "scenarios 2-7: monitor"
    run_monitor 2-7 env QT_QPA_PLATFORM=offscreen timeout 120 "$E2E_MONITOR" --sensor "$sensor1" --second "$sensor2"
}

# 8. With the node readable by root only, the probe run as user nobody exits
# 2 naming permission, and the monitor run as nobody does not hold the
# sensor; once a udev rule opens the node to the user and the sensor is
# replugged, the monitor takes it.
access_for_ordinary_user() {
    note "scenario 8: access for an ordinary user"
    node=$(sensor_node "$sensor1")
    mode=$(stat -c %a "$node" 2>/dev/null)
    what="8a sotra-probe as an ordinary user exits 2, its result naming the node, the permission problem and the rule to install, when the node is root's only"
    if [ "$mode" != 600 ]; then
        record "FAIL $what: the sensor's node $node has mode '$mode', want 600"
    elif [ -z "$E2E_PROBE" ]; then
        record "FAIL $what: sotra-probe is not built"
    elif problem=$(probe_refused_for_nobody); then
        record "PASS $what"
    else
        record "FAIL $what: $problem"
    fi

    if [ -z "$E2E_MONITOR" ]; then
        record "FAIL 8b the monitor as an ordinary user: sotra-e2e-monitor is not built"
        return
    fi
    access=$control/access
    mkdir -p "$access"
    chmod 1777 "$access"
    nobody_home=$control/nobody
    mkdir -p "$nobody_home"
    chown 65534:65534 "$nobody_home"
    chmod 700 "$nobody_home"
    # Opens the sensor's nodes to everyone from the next plug on, when the
    # test asks for it.
    (
        wait_until 60 '[ -e "$access/request" ]' || exit 0
        echo 'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="16c0", ATTRS{idProduct}=="05df", MODE="0666"' \
            >/etc/udev/rules.d/70-sotra-e2e.rules
        udevadm control --reload >>"$log" 2>&1
        touch "$access/granted"
    ) &
    helper=$!
    run_monitor 8b setpriv --reuid=65534 --regid=65534 --clear-groups \
        env QT_QPA_PLATFORM=offscreen HOME="$nobody_home" XDG_RUNTIME_DIR="$nobody_home" \
        timeout 60 "$E2E_MONITOR" --scenario access --sensor "$sensor1" \
        --access-request "$access/request" --access-granted "$access/granted"
    kill "$helper" 2>/dev/null
    wait "$helper" 2>/dev/null
}
