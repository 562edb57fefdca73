#!/bin/bash
# The exporter with 8 simulated sensors: CPU over 30 s (goal: under 1 % of
# one core), peak RSS (goal: under 15 MB), scrape latency p50/p99 over 1000
# scrapes on loopback (goal: p99 under 5 ms); and sotra-probe --watch's CPU
# over the same 30 s. Figures only, no verdict. The anchor for CPU is the
# same measurement of `sleep`, run alongside.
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

"$exporter" --simulate 8 --listen 127.0.0.1:0 2> "$work/exporter.log" &
exporter_pid=$!; pids+=("$exporter_pid")
"$probe" --watch --simulate > /dev/null 2>&1 &
watch_pid=$!; pids+=("$watch_pid")
sleep "$seconds" &
anchor_pid=$!; pids+=("$anchor_pid")
port=
for _ in $(seq 50); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/exporter.log")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "the exporter did not start"; cat "$work/exporter.log"; exit 1; }
sleep 2  # the sensors are found and read

e0=$(cpu_ticks "$exporter_pid"); w0=$(cpu_ticks "$watch_pid"); a0=$(cpu_ticks "$anchor_pid")
sleep "$((seconds - 3))"
e1=$(cpu_ticks "$exporter_pid"); w1=$(cpu_ticks "$watch_pid"); a1=$(cpu_ticks "$anchor_pid")
span=$((seconds - 3))
echo "idle CPU over ${span} s, % of one core:"
awk -v e=$((e1 - e0)) -v w=$((w1 - w0)) -v a=$((a1 - a0)) -v t="$ticks" -v s="$span" 'BEGIN {
    printf "  sotra-exporter --simulate 8   %.2f %%\n", 100 * e / t / s
    printf "  sotra-probe --watch --simulate %.2f %%\n", 100 * w / t / s
    printf "  anchor: sleep                  %.2f %%\n", 100 * a / t / s
}'
echo "scrape latency, 1000 scrapes on loopback:"
"$scrape" "$port" 1000 | sed 's/^/  /'
echo "peak RSS after the scrapes:"
awk '/VmHWM/ {printf "  sotra-exporter  %.1f MB\n", $2 / 1024}' "/proc/$exporter_pid/status"
awk '/VmHWM/ {printf "  sotra-probe --watch  %.1f MB\n", $2 / 1024}' "/proc/$watch_pid/status"
