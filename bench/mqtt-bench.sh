#!/bin/bash
# The exporter with 8 simulated sensors publishing to a mosquitto broker on
# loopback (Prometheus and MQTT on, a subscriber taking every message)
# against the same exporter with Prometheus alone, both running side by side
# for the same span: CPU over 30 s (goal: under 1 % of one core) and peak
# RSS (goal: under 15 MB), each with its ratio to Prometheus alone. Figures
# only, no verdict. Needs mosquitto and mosquitto-clients.
#   bench/mqtt-bench.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?usage: mqtt-bench.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
exporter=$build/app/sotra-exporter
# Debian keeps the broker in /usr/sbin, which an ordinary user's PATH lacks.
PATH=$PATH:/usr/sbin
for tool in mosquitto mosquitto_sub; do
    command -v "$tool" >/dev/null || { echo "$tool not installed (scripts/install-deps.sh --test)"; exit 1; }
done
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # utime + stime, every thread

. "$(dirname "$0")/../tests/support/free_port.sh"
port=$(free_port) || { echo "mqtt-bench: no free port" >&2; exit 1; }
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nuser %s\n' "$port" "$(id -un)" \
    > "$work/mosquitto.conf"
mosquitto -c "$work/mosquitto.conf" > "$work/broker.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
mosquitto_sub -h 127.0.0.1 -p "$port" -t '#' > "$work/messages" &
pids+=($!)

"$exporter" --simulate 8 --listen 127.0.0.1:0 2> "$work/alone.log" &
alone_pid=$!; pids+=("$alone_pid")
"$exporter" --simulate 8 --listen 127.0.0.1:0 --mqtt.broker "mqtt://127.0.0.1:$port" 2> "$work/both.log" &
both_pid=$!; pids+=("$both_pid")
sleep 2  # the sensors are found, the configs sent

lines0=$(wc -l < "$work/messages")
a0=$(cpu_ticks "$alone_pid"); b0=$(cpu_ticks "$both_pid")
sleep "$seconds"
a1=$(cpu_ticks "$alone_pid"); b1=$(cpu_ticks "$both_pid")
lines1=$(wc -l < "$work/messages")
grep -q 'MQTT: connected' "$work/both.log" || { echo "the exporter did not connect:"; cat "$work/both.log"; exit 1; }

echo "CPU over ${seconds} s, % of one core (8 simulated sensors):"
awk -v a=$((a1 - a0)) -v b=$((b1 - b0)) -v t="$ticks" -v s="$seconds" 'BEGIN {
    printf "  Prometheus alone           %.2f %%\n", 100 * a / t / s
    printf "  Prometheus and MQTT        %.2f %%\n", 100 * b / t / s
    if (a > 0) printf "  ratio                      %.2f\n", b / a
    else printf "  ratio                      (Prometheus alone took under one tick)\n"
}'
echo "MQTT messages received in that span: $((lines1 - lines0))"
echo "peak RSS:"
alone_kb=$(awk '/VmHWM/ {print $2}' "/proc/$alone_pid/status")
both_kb=$(awk '/VmHWM/ {print $2}' "/proc/$both_pid/status")
awk -v a="$alone_kb" -v b="$both_kb" 'BEGIN {
    printf "  Prometheus alone           %.1f MB\n", a / 1024
    printf "  Prometheus and MQTT        %.1f MB\n", b / 1024
    printf "  ratio                      %.2f\n", b / a
}'
