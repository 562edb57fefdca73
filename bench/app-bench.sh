#!/bin/bash
# The application benchmark. Builds a release build in build/bench-release
# and prints, for sotra-monitor-demo against an empty Qt window of the same
# size (the floor): the time from start to the first painted frame and the
# peak memory, as ratios; then the demo's CPU use over 30 s with the
# simulated sensor held (goal: under 1 % of one core), the time from plugging
# the sensor to the first reading shown, and the time to close.
#
# Usage: bench/app-bench.sh [--runs N] [--cpu-seconds S]
# Runs under Xvfb when there is no display (xvfb-run), else on the display;
# QT_QPA_PLATFORM=offscreen works too. Needs /usr/bin/time (Debian: time).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench-release"
runs=5
cpu_seconds=30
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cpu-seconds) cpu_seconds=$2; shift 2 ;;
    --inner) inner=1; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "app-bench: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ -z "${inner:-}" ]; then
  [ -x /usr/bin/time ] || { echo "app-bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
  echo "app-bench: building release in $build" >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSOTRA_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target sotra-monitor-demo sotra-empty-window -j2 >/dev/null
  if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    if command -v xvfb-run >/dev/null; then
      exec xvfb-run -a -s "-screen 0 800x600x24" "$0" --inner --runs "$runs" --cpu-seconds "$cpu_seconds"
    fi
    export QT_QPA_PLATFORM=offscreen
  fi
fi

demo=$(find "$build" -name sotra-monitor-demo -type f -perm -u+x | head -n1)
empty=$(find "$build" -name sotra-empty-window -type f -perm -u+x | head -n1)
[ -n "$demo" ] && [ -n "$empty" ] || { echo "app-bench: programs not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_LOGGING_RULES="sotra.*.info=false"  # the log costs what a user would not pay

now_us() { echo $(( $(date +%s%N) / 1000 )); }
stamp() { awk -v e="$2" '$1 == "bench:" && $2 == e { print $3; exit }' "$1"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.0f", us / 1000 }'; }

# One run: start to first frame (us), peak RSS (KiB), and for the demo
# plug to first reading and close timings (us).
measure() {
  local program=$1 quit_after=$2 tag=$3 k
  for k in $(seq 1 "$runs"); do
    local launched err="$work/$tag-$k.err" rss="$work/$tag-$k.rss"
    launched=$(now_us)
    timeout 60 /usr/bin/time -f '%M' -o "$rss" "$program" --bench-report --quit-after "$quit_after" 2>"$err"
    local ended; ended=$(now_us)
    local frame; frame=$(stamp "$err" first-frame)
    [ -n "$frame" ] || { echo "app-bench: $tag painted no frame" >&2; cat "$err" >&2; exit 1; }
    echo $((frame - launched)) >>"$work/$tag.start"
    tail -n1 "$rss" >>"$work/$tag.rss"
    local closing closed; closing=$(stamp "$err" closing); closed=$(stamp "$err" closed)
    echo $((closed - closing)) >>"$work/$tag.close"
    echo $((ended - closing)) >>"$work/$tag.exit"
    local plugged reading; plugged=$(stamp "$err" plugged); reading=$(stamp "$err" first-reading)
    if [ -n "$plugged" ] && [ -n "$reading" ]; then echo $((reading - plugged)) >>"$work/$tag.reading"; fi
  done
}

echo "app-bench: $runs runs each ($(uname -m), ${QT_QPA_PLATFORM:-xcb} platform)" >&2
measure "$empty" 500 empty
measure "$demo" 2500 demo

demo_start=$(median <"$work/demo.start"); empty_start=$(median <"$work/empty.start")
demo_rss=$(median <"$work/demo.rss"); empty_rss=$(median <"$work/empty.rss")

# CPU over cpu_seconds with the sensor held, from the kernel's accounting.
"$demo" --bench-report --quit-after $(( (cpu_seconds + 10) * 1000 )) 2>"$work/cpu.err" &
pid=$!
for _ in $(seq 1 100); do
  [ -n "$(stamp "$work/cpu.err" first-reading)" ] && break
  sleep 0.1
done
[ -n "$(stamp "$work/cpu.err" first-reading)" ] || { echo "app-bench: the demo showed no reading" >&2; kill "$pid"; exit 1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
cpu0=$(ticks); t0=$(now_us)
sleep "$cpu_seconds"
cpu1=$(ticks); t1=$(now_us)
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
hz=$(getconf CLK_TCK)
cpu=$(awk -v d=$((cpu1 - cpu0)) -v hz="$hz" -v us=$((t1 - t0)) 'BEGIN { printf "%.2f", 100 * d / hz / (us / 1e6) }')

printf '\n%-34s %12s %12s %8s\n' "" "demo" "empty window" "ratio"
printf '%-34s %9s ms %9s ms %8.2f\n' "start to first painted frame" "$(ms "$demo_start")" "$(ms "$empty_start")" \
  "$(awk -v a="$demo_start" -v b="$empty_start" 'BEGIN { print a / b }')"
printf '%-34s %9s MB %9s MB %8.2f\n' "peak memory (max RSS)" "$(awk -v k="$demo_rss" 'BEGIN { printf "%.1f", k / 1024 }')" \
  "$(awk -v k="$empty_rss" 'BEGIN { printf "%.1f", k / 1024 }')" "$(awk -v a="$demo_rss" -v b="$empty_rss" 'BEGIN { print a / b }')"
echo
printf '%-34s %9s %% of one core (goal: under 1 %%)\n' "demo CPU over ${cpu_seconds} s, sensor held" "$cpu"
printf '%-34s %9s ms\n' "plug to first reading shown" "$(ms "$(median <"$work/demo.reading")")"
printf '%-34s %9s ms (process gone after %s ms)\n' "close to window and link gone" \
  "$(ms "$(median <"$work/demo.close")")" "$(ms "$(median <"$work/demo.exit")")"
printf '%-34s %9s ms\n' "empty window: close to exit" "$(ms "$(median <"$work/empty.exit")")"
