#!/bin/bash
# The application benchmark. Builds a release build in build/bench-release
# and prints, for sotra-monitor-demo against two floors - an empty Qt window
# of the same size, and the plain form: the same window made of stock Qt
# widgets with the same geometry, fonts and texts and no link - the time from
# start to the first painted frame (and the CPU time the process used to
# paint it, which other load on the machine sways less) and the peak memory,
# as medians of N runs taken in turn and as ratios (goals: within 1.05 of the
# plain form); then the demo's CPU use over 30 s with the simulated sensor
# held (goal: under 1 % of one core; --cpu-seconds 0 leaves it out), the time
# from plugging the sensor to the first reading shown, and the time to close.
#
# Usage: bench/app-bench.sh [--runs N (default 9)] [--cpu-seconds S] [--build DIR]
# --build DIR measures the programs already built in DIR instead of a release
# build of their own (the test suite's benchmark stage, on its default build).
# Runs under Xvfb when there is no display (xvfb-run), else on the display;
# QT_QPA_PLATFORM=offscreen works too. Needs /usr/bin/time (Debian: time).
# SOTRA_BENCH_DEMO=PATH measures another build of the demo (before/after).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench-release"
runs=9
cpu_seconds=30
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cpu-seconds) cpu_seconds=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); built=1; shift 2 ;;
    --inner) inner=1; shift ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "app-bench: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ -z "${inner:-}" ]; then
  [ -x /usr/bin/time ] || { echo "app-bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
  if [ -z "${built:-}" ]; then
    echo "app-bench: building release in $build" >&2
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSOTRA_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" --target sotra-monitor-demo sotra-empty-window sotra-plain-form -j2 >/dev/null
  fi
  if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    if command -v xvfb-run >/dev/null; then
      exec xvfb-run -a -s "-screen 0 800x600x24" "$0" --inner --runs "$runs" --cpu-seconds "$cpu_seconds" --build "$build"
    fi
    export QT_QPA_PLATFORM=offscreen
  fi
fi

program() { find "$build" -name "$1" -type f -perm -u+x | head -n1; }
demo=${SOTRA_BENCH_DEMO:-$(program sotra-monitor-demo)}
plain=$(program sotra-plain-form)
empty=$(program sotra-empty-window)
if [ -z "$demo" ] || [ -z "$plain" ] || [ -z "$empty" ]; then
  echo "app-bench: programs not built" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_us() { echo $(( $(date +%s%N) / 1000 )); }
stamp() { awk -v e="$2" -v f="${3:-3}" '$1 == "bench:" && $2 == e { print $f; exit }' "$1"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.0f", us / 1000 }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# One run of PROGRAM as TAG: start to first frame (us), peak RSS (KiB), and
# for the demo plug to first reading and close timings (us).
measure() {
  local program=$1 quit_after=$2 tag=$3 k=$4
  local launched err="$work/$tag-$k.err" rss="$work/$tag-$k.rss"
  launched=$(now_us)
  timeout 60 /usr/bin/time -f '%M' -o "$rss" "$program" --bench-report --quit-after "$quit_after" 2>"$err"
  local ended; ended=$(now_us)
  local frame; frame=$(stamp "$err" first-frame)
  [ -n "$frame" ] || { echo "app-bench: $tag painted no frame" >&2; cat "$err" >&2; exit 1; }
  echo $((frame - launched)) >>"$work/$tag.start"
  stamp "$err" first-frame 4 >>"$work/$tag.cpu"
  tail -n1 "$rss" >>"$work/$tag.rss"
  local closing closed; closing=$(stamp "$err" closing); closed=$(stamp "$err" closed)
  echo $((closed - closing)) >>"$work/$tag.close"
  echo $((ended - closing)) >>"$work/$tag.exit"
  local plugged reading; plugged=$(stamp "$err" plugged); reading=$(stamp "$err" first-reading)
  if [ -n "$plugged" ] && [ -n "$reading" ]; then echo $((reading - plugged)) >>"$work/$tag.reading"; fi
}

echo "app-bench: $runs runs each, in turn ($(uname -m), ${QT_QPA_PLATFORM:-xcb} platform)" >&2
# In turn, so that whatever else the machine does weighs on the three alike.
for k in $(seq 1 "$runs"); do
  measure "$empty" 500 empty "$k"
  measure "$plain" 500 plain "$k"
  measure "$demo" 2500 demo "$k"
done

row() {  # row WHAT FIGURE UNIT FORMAT: the three medians and the demo's ratios to both floors
  local d p e
  d=$(median <"$work/demo.$2"); p=$(median <"$work/plain.$2"); e=$(median <"$work/empty.$2")
  printf '%-30s %7s %s %7s %s %7s %s %11s %11s\n' "$1" "$($4 "$d")" "$3" "$($4 "$p")" "$3" "$($4 "$e")" "$3" \
    "$(ratio "$d" "$p")" "$(ratio "$d" "$e")"
}
printf '\n%-30s %10s %10s %10s %11s %11s\n' "medians of $runs" demo "plain form" "empty" "demo/plain" "demo/empty"
row "start to first painted frame" start ms ms
row "  CPU time to it, all threads" cpu ms ms
row "peak memory (max RSS)" rss MB mb
printf '%-30s %s (time), %s (memory); goals for the demo: within 1.05 of the plain form\n' "plain form/empty window" \
  "$(ratio "$(median <"$work/plain.start")" "$(median <"$work/empty.start")")" \
  "$(ratio "$(median <"$work/plain.rss")" "$(median <"$work/empty.rss")")"
echo

if [ "$cpu_seconds" -gt 0 ]; then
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
  printf '%-34s %9s %% of one core (goal: under 1 %%)\n' "demo CPU over ${cpu_seconds} s, sensor held" "$cpu"
fi
printf '%-34s %9s ms\n' "plug to first reading shown" "$(ms "$(median <"$work/demo.reading")")"
printf '%-34s %9s ms (process gone after %s ms)\n' "close to window and link gone" \
  "$(ms "$(median <"$work/demo.close")")" "$(ms "$(median <"$work/demo.exit")")"
printf '%-34s %9s ms\n' "empty window: close to exit" "$(ms "$(median <"$work/empty.exit")")"
