# Scenario for sotra-exporter and sotra-probe --watch, sourced by
# run_scenarios.sh (which defines ctl, record, note, wait_until, $sensor1,
# $log, $E2E_BUILD and $E2E_PROBE).

# 9. The exporter and --watch see the emulated sensor's values; unplugged,
# sotra_sensor_up goes to 0 and --watch notes it on stderr; plugged back into
# the same port, the values come again under the same sensor label.
readings_follow_the_sensor() {
    what="9 sotra-exporter and --watch follow the sensor through unplug and replug under one sensor label"
    exporter=$(find "$E2E_BUILD" -maxdepth 4 -type f -name sotra-exporter -perm -u+x 2>/dev/null | head -n 1)
    if [ -z "$exporter" ] || [ -z "$E2E_PROBE" ]; then
        record "FAIL $what: sotra-exporter or sotra-probe is not built"
        return
    fi
    note "scenario 9: exporter and --watch"
    ip link set lo up 2>/dev/null || busybox ip link set lo up 2>/dev/null
    port=19873
    metrics() { curl -s --max-time 2 "http://127.0.0.1:$port/metrics"; }
    ctl "$sensor1" set temp 24 >/dev/null && ctl "$sensor1" set hum 55 >/dev/null
    "$exporter" --listen "127.0.0.1:$port" 2>"$control/exporter.log" &
    exporter_pid=$!
    "$E2E_PROBE" --watch >"$control/watch.out" 2>"$control/watch.err" &
    watch_pid=$!
    problems=""

    if wait_until 30 'metrics | grep -q "^sotra_temperature_celsius{sensor=\"usb-[0-9.-]*\"} 24$"'; then
        label=$(metrics | sed -n 's/^sotra_temperature_celsius{sensor="\(usb-[0-9.-]*\)"} 24$/\1/p' | head -n 1)
        note "the exporter names the sensor $label"
        metrics | grep -q "^sotra_relative_humidity_percent{sensor=\"$label\"} 55$" || problems="$problems no humidity 55;"
        wait_until 10 'grep -q ",$label,24,55," "$control/watch.out"' || problems="$problems --watch has no line 24 °C 55 % for $label;"

        ctl "$sensor1" unplug >/dev/null
        wait_until 20 'metrics | grep -q "^sotra_sensor_up{sensor=\"$label\".*} 0$"' || problems="$problems up not 0 after unplug;"
        metrics | grep -q "^sotra_temperature_celsius{sensor=\"$label\"}" && problems="$problems a temperature after unplug;"
        wait_until 10 'grep -q "sensor $label unplugged" "$control/watch.err"' || problems="$problems no unplug note from --watch;"

        ctl "$sensor1" set temp 26 >/dev/null
        ctl "$sensor1" plug >/dev/null
        wait_until 30 'metrics | grep -q "^sotra_temperature_celsius{sensor=\"$label\"} 26$"' ||
            problems="$problems no 26 °C under $label after replug;"
        wait_until 10 'grep -q ",$label,26,55," "$control/watch.out"' || problems="$problems --watch did not resume for $label;"
    else
        problems=" the exporter never showed 24 °C for a USB port label"
    fi

    kill -TERM "$exporter_pid" "$watch_pid" 2>/dev/null
    wait "$watch_pid"
    watch_rc=$?
    wait "$exporter_pid" 2>/dev/null
    [ "$watch_rc" = 0 ] || problems="$problems --watch exited $watch_rc on SIGTERM;"
    { echo "exporter log:"; cat "$control/exporter.log"; echo "watch stderr:"; cat "$control/watch.err";
      echo "watch stdout:"; cat "$control/watch.out"; echo "last metrics:"; metrics; } >>"$log" 2>&1
    if [ -z "$problems" ]; then
        record "PASS $what"
    else
        record "FAIL $what:$problems"
    fi
}
