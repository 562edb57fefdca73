#!/bin/bash
# The demo with its history kept in a store against without one: the time
# from start to the first painted frame, the CPU time to it, and the CPU used
# while idle with the simulated sensor held (from the first reading to the
# close), as medians of N runs taken in turn and as ratios (goal: 1.05 or
# better). The store writes every reading the window shows, one transaction
# every 5 s.
#
# Usage: bench/history-store-bench.sh DEMO [--runs N (default 5)] [--seconds S (default 20)]
# Runs the demo offscreen.
set -euo pipefail

demo=${1:?usage: history-store-bench.sh DEMO [--runs N] [--seconds S]}
shift
runs=5
seconds=20
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "history-store-bench: unknown option $1" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: "start_ms cpu_to_frame_ms idle_cpu_percent" from --bench-report's stamps
# (wall µs, process CPU µs).
one() {
  QT_QPA_PLATFORM=offscreen "$demo" --bench-report --quit-after $((seconds * 1000)) "$@" 2>&1 |
    awk '$1 == "bench:" { wall[$2] = $3; cpu[$2] = $4 }
         END { printf "%.1f %.1f %.3f\n", (wall["first-frame"] - wall["start"]) / 1000,
                 cpu["first-frame"] / 1000,
                 100 * (cpu["closing"] - cpu["first-reading"]) / (wall["closing"] - wall["first-reading"]) }'
}

for i in $(seq 1 "$runs"); do
  one >>"$work/without"
  one --bench-store >>"$work/with"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column() { awk -v c="$2" '{ print $c }' "$work/$1" | median; }
row() {
  local without with
  without=$(column without "$2")
  with=$(column with "$2")
  awk -v n="$1" -v a="$without" -v b="$with" -v u="$3" \
    'BEGIN { printf "%-32s without %8.2f %s   with %8.2f %s   ratio %.3f\n", n, a, u, b, u, (a > 0 ? b / a : 0) }'
}
echo "history-store-bench: $runs runs each, ${seconds} s, medians"
row "start to first frame" 1 ms
row "CPU time to the first frame" 2 ms
row "CPU while idle, sensor held" 3 "%"
