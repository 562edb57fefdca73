#!/bin/bash
# A real Prometheus on loopback scrapes `sotra-exporter --simulate 3` every
# second; passes once its query API gives sotra_temperature_celsius for the
# three simulated sensors with their values (21, 22 and 23 °C) and
# sotra_sensor_info for each, and the exporter's own page passes
# `promtool check metrics`.
#   prometheus_scrape.sh EXPORTER [LOCALE]
# With LOCALE the exporter runs under LC_ALL=LOCALE (a comma locale must not
# change a number). Exits 77 when Prometheus is not installed.
set -uo pipefail
exporter=$1
locale=${2:-}
command -v prometheus >/dev/null || { echo "prometheus not installed; skipped"; exit 77; }
command -v curl >/dev/null || { echo "curl not installed; skipped"; exit 77; }

work=$(mktemp -d)
exporter_pid=
prometheus_pid=
cleanup() {
    [ -n "$prometheus_pid" ] && kill "$prometheus_pid" 2>/dev/null && wait "$prometheus_pid" 2>/dev/null
    [ -n "$exporter_pid" ] && kill "$exporter_pid" 2>/dev/null && wait "$exporter_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/../support/free_port.sh"

with_locale=()  # env replaces itself with the exporter: $! stays its pid
[ -n "$locale" ] && with_locale=(env "LC_ALL=$locale")
"${with_locale[@]}" "$exporter" --simulate 3 --listen 127.0.0.1:0 2> "$work/exporter.log" &
exporter_pid=$!
exporter_port=
for _ in $(seq 50); do
    exporter_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/exporter.log")
    [ -n "$exporter_port" ] && break
    sleep 0.1
done
[ -n "$exporter_port" ] || { echo "exporter did not start"; cat "$work/exporter.log"; exit 1; }

prometheus_port=$(free_port) || { echo "no free port"; exit 1; }
cat > "$work/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: sotra
    static_configs:
      - targets: ['127.0.0.1:$exporter_port']
YAML
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
    --web.listen-address="127.0.0.1:$prometheus_port" > "$work/prometheus.log" 2>&1 &
prometheus_pid=$!

want=('"sensor":"sim-1"},"value":\[[0-9.]*,"21"\]'
      '"sensor":"sim-2"},"value":\[[0-9.]*,"22"\]'
      '"sensor":"sim-3"},"value":\[[0-9.]*,"23"\]')
deadline=$((SECONDS + 45))
answer=
while [ $SECONDS -lt $deadline ]; do
    answer=$(curl -s --max-time 2 "http://127.0.0.1:$prometheus_port/api/v1/query?query=sotra_temperature_celsius" || true)
    series=$(grep -o '"__name__":"sotra_temperature_celsius"' <<< "$answer" | wc -l)
    found=0
    for w in "${want[@]}"; do grep -q "$w" <<< "$answer" && found=$((found + 1)); done
    if [ "$series" -eq 3 ] && [ "$found" -eq 3 ]; then
        echo "Prometheus has the three simulated sensors after $((SECONDS)) s${locale:+ (exporter under $locale)}: $answer"
        info=$(curl -s --max-time 2 "http://127.0.0.1:$prometheus_port/api/v1/query?query=sotra_sensor_info")
        [ "$(grep -o '"__name__":"sotra_sensor_info"' <<< "$info" | wc -l)" -eq 3 ] ||
            { echo "no sotra_sensor_info for the three sensors: $info"; exit 1; }
        if command -v promtool >/dev/null; then
            curl -s --max-time 2 "http://127.0.0.1:$exporter_port/metrics" > "$work/metrics"
            promtool check metrics < "$work/metrics" ||
                { echo "promtool rejects the exposition:"; cat "$work/metrics"; exit 1; }
            grep -q '^sotra_last_reading_timestamp_seconds{sensor="sim-1"} [0-9]*\.[0-9]\{3\}$' "$work/metrics" ||
                { echo "no timestamp with a decimal point:"; cat "$work/metrics"; exit 1; }
        fi
        exit 0
    fi
    kill -0 "$prometheus_pid" 2>/dev/null || { echo "prometheus exited"; cat "$work/prometheus.log"; exit 1; }
    sleep 1
done
echo "no three series within 45 s; last answer: $answer"
tail -20 "$work/prometheus.log"
cat "$work/exporter.log"
exit 1
