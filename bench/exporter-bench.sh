#!/bin/bash
# The exporter with 1, 8 and 64 simulated sensors side by side: CPU over
# 30 s (goals: 64 sensors at most 1 % of one core, 8 at most 0.3 %), as
# ratios to 1 sensor; the 8-sensor one's peak RSS (goal: under 15 MB) and
# scrape latency p50/p99 over 1000 scrapes on loopback (goal: p99 under
# 5 ms), quiet and beside 200 idle connections and a slowloris from 8
# addresses (goal: every scrape answered, p99 under 100 ms); and sotra-probe
# --watch's CPU over the same 30 s. Figures only, no verdict. The anchor for
# CPU is the same measurement of `sleep`, run alongside.
#   bench/exporter-bench.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?usage: exporter-bench.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
exporter=$build/app/sotra-exporter
probe=$build/app/sotra-probe
scrape=$build/bench/bench_scrape
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # utime + stime

for n in 1 8 64; do
    "$exporter" --simulate "$n" --listen 127.0.0.1:0 2> "$work/exporter-$n.log" &
    eval "exporter_pid_$n=$!"; pids+=("$!")
done
"$probe" --watch --simulate > /dev/null 2>&1 &
watch_pid=$!; pids+=("$watch_pid")
sleep "$seconds" &
anchor_pid=$!; pids+=("$anchor_pid")
port=
for _ in $(seq 50); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/exporter-8.log")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "the exporter did not start"; cat "$work/exporter-8.log"; exit 1; }
sleep 2  # the sensors are found and read

e0_1=$(cpu_ticks "$exporter_pid_1"); e0_8=$(cpu_ticks "$exporter_pid_8"); e0_64=$(cpu_ticks "$exporter_pid_64")
w0=$(cpu_ticks "$watch_pid"); a0=$(cpu_ticks "$anchor_pid")
sleep "$((seconds - 3))"
e1_1=$(cpu_ticks "$exporter_pid_1"); e1_8=$(cpu_ticks "$exporter_pid_8"); e1_64=$(cpu_ticks "$exporter_pid_64")
w1=$(cpu_ticks "$watch_pid"); a1=$(cpu_ticks "$anchor_pid")
threads_64=$(ls "/proc/$exporter_pid_64/task" | wc -l)
span=$((seconds - 3))
echo "idle CPU over ${span} s, % of one core:"
awk -v e1=$((e1_1 - e0_1)) -v e8=$((e1_8 - e0_8)) -v e64=$((e1_64 - e0_64)) -v w=$((w1 - w0)) -v a=$((a1 - a0)) \
    -v t="$ticks" -v s="$span" -v th="$threads_64" 'BEGIN {
    printf "  sotra-exporter --simulate 1    %.2f %%\n", 100 * e1 / t / s
    printf "  sotra-exporter --simulate 8    %.2f %%\n", 100 * e8 / t / s
    printf "  sotra-exporter --simulate 64   %.2f %% (%d threads)\n", 100 * e64 / t / s, th
    if (e1 > 0) printf "  ratio to 1 sensor: 8 sensors %.1f, 64 sensors %.1f\n", e8 / e1, e64 / e1
    else printf "  ratio to 1 sensor: not measurable (1 sensor used no tick)\n"
    printf "  sotra-probe --watch --simulate %.2f %%\n", 100 * w / t / s
    printf "  anchor: sleep                  %.2f %%\n", 100 * a / t / s
}'
echo "scrape latency, 1000 scrapes on loopback (8 sensors):"
"$scrape" "$port" 1000 --flood | sed 's/^/  /'
echo "peak RSS after the scrapes:"
awk '/VmHWM/ {printf "  sotra-exporter  %.1f MB\n", $2 / 1024}' "/proc/$exporter_pid_8/status"
awk '/VmHWM/ {printf "  sotra-probe --watch  %.1f MB\n", $2 / 1024}' "/proc/$watch_pid/status"
