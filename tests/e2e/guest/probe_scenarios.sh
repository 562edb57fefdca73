# Scenarios for sotra-probe, sourced by run_scenarios.sh (which defines ctl,
# record, note, wait_until, $sensor1, $log and $E2E_PROBE).

# Expected "name: value" lines of sotra-probe's status block for what the
# emulated sensor on socket $1 reports now.
probe_expected_status() {
    status=$(ctl "$1" status) || return 1
    value() { printf '%s\n' "$status" | sed -n "s/^$1=//p"; }
    level=off
    [ "$(value levelout)" != 0 ] && level=on
    active=no
    [ "$(value actlevel)" != 0 ] && active=yes
    cat <<LINES
temperature: $(value temp) °C
humidity: $(value hum) %
level output: $level
temperature offset: $(value toffs) °C
display time: $(value disptime) s
Ton: $(value ton) °C
Toff: $(value toff) °C
Hon: $(value hon) %
Hoff: $(value hoff) %
active-high: $active
LINES
}

# 1. sotra-probe --read finds the sensor, its feature length of 33 and the
# status report's values as the emulator set them.
probe_reads_sensor() {
    what="1 sotra-probe --read finds the sensor with feature length 33 and prints the emulator's status values"
    if [ -z "$E2E_PROBE" ]; then
        record "FAIL $what: sotra-probe is not built"
        return
    fi
    note "scenario 1: probe"
    ctl "$sensor1" set temp 27 >/dev/null && ctl "$sensor1" set hum 52 >/dev/null
    output=$(timeout 30 "$E2E_PROBE" --read 2>&1)
    rc=$?
    printf '%s\n' "$output" >>"$log"
    problems=""
    [ "$rc" = 0 ] || problems="$problems exit status $rc (want 0);"
    printf '%s\n' "$output" | grep -q '^  sensor: yes$' || problems="$problems no sensor block;"
    printf '%s\n' "$output" | grep -q '^  feature length: 33$' || problems="$problems no 'feature length: 33';"
    printf '%s\n' "$output" | grep -q '^  manufacturer: morvena$' || problems="$problems manufacturer not shown as morvena;"
    expected=$(probe_expected_status "$sensor1") || problems="$problems the emulator gave no status;"
    printf 'expected status lines:\n%s\n' "$expected" >>"$log"
    old_ifs=$IFS
    IFS='
'
    for line in $expected; do
        printf '%s\n' "$output" | grep -qxF "  $line" || problems="$problems missing '$line';"
    done
    IFS=$old_ifs
    if [ -z "$problems" ]; then
        record "PASS $what"
    else
        record "FAIL $what:$problems"
    fi
}

# The probe's half of scenario 8, run as user nobody: with the node readable
# by root only it exits 2 and names the permission problem.
probe_refused_for_nobody() {
    output=$(timeout 30 setpriv --reuid=65534 --regid=65534 --clear-groups "$E2E_PROBE" --read 2>&1)
    rc=$?
    printf 'probe as nobody (exit %s):\n%s\n' "$rc" "$output" >>"$log"
    [ "$rc" = 2 ] || { echo "probe as nobody exited $rc, want 2"; return 1; }
    printf '%s\n' "$output" | grep -qi 'permission' || { echo "probe as nobody does not name the permission problem"; return 1; }
    # The verdict itself gives the reason: which node, and what to do.
    node=$(sensor_node "$sensor1")
    printf '%s\n' "$output" | grep -q "^result: .*permission denied on $node: install the udev rule" ||
        { echo "probe as nobody: its result line does not say 'permission denied on $node' and what to install"; return 1; }
    return 0
}
