#!/bin/bash
# The tray benchmark: the demo hidden behind its tray icon beside the demo
# with its window shown, both on the simulated sensor, started together on a
# desktop of their own (Xvfb, a private session bus with dunst, trayer as the
# tray). Prints each thread's CPU over S seconds (% of one core, from the
# kernel's per-thread accounting) and the memory of each, with the hidden
# one's figures as ratios of the shown one's. Goal: the UI thread of the
# hidden demo under 0.05 % of a core; the worker's cadence is the link's own.
#
# Usage: bench/tray-bench.sh [--seconds S (default 60)]
# SOTRA_BENCH_DEMO=PATH measures another build of the demo.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench-release"
seconds=60
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --inner) inner=1; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "tray-bench: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ -z "${inner:-}" ]; then
  if [ -z "${SOTRA_BENCH_DEMO:-}" ]; then
    echo "tray-bench: building release in $build" >&2
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSOTRA_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" --target sotra-monitor-demo -j2 >/dev/null
  fi
  exec sh "$root/tests/window/with_desktop.sh" "$0" --inner --seconds "$seconds"
fi

demo=${SOTRA_BENCH_DEMO:-$(find "$build" -name sotra-monitor-demo -type f -perm -u+x | head -n1)}
[ -x "$demo" ] || { echo "tray-bench: the demo is not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'kill $shown $hidden 2>/dev/null || true; rm -rf "$work"' EXIT
# A settings file of the run's own (HOME is the desktop's own folder).
export XDG_CONFIG_HOME="$work/config"

"$demo" --steady >"$work/shown.log" 2>&1 &
shown=$!
"$demo" --steady --tray >"$work/hidden.log" 2>&1 &
hidden=$!
sleep 5 # both started, the sensor held, the icon drawn

# Per thread, by name (the main thread is the UI's; unnamed threads carry the
# program's name, the link's worker among them): the ns it ran, from
# schedstat (the clock ticks of stat are too coarse for 0.05 %).
ticks() { for t in /proc/"$1"/task/*; do
            name=$(cat "$t/comm")
            if [ "${t##*/}" = "$1" ]; then name=UI; elif [[ $name == sotra-* ]]; then name=worker; fi
            echo "$name $(cut -d' ' -f1 "$t/schedstat")"
          done | sort; }
ticks "$shown" >"$work/shown.0"; ticks "$hidden" >"$work/hidden.0"
t0=$(date +%s%N)
sleep "$seconds"
ticks "$shown" >"$work/shown.1"; ticks "$hidden" >"$work/hidden.1"
t1=$(date +%s%N)
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
rss_shown=$(rss "$shown"); rss_hidden=$(rss "$hidden")

# Thread lines of one process: name and % of one core over the span.
percent() {
  join -a1 <(awk '{ a[$1] += $2 } END { for (k in a) print k, a[k] }' "$work/$1.1" | sort) \
           <(awk '{ a[$1] += $2 } END { for (k in a) print k, a[k] }' "$work/$1.0" | sort) |
    awk -v ns=$((t1 - t0)) '{ printf "%s %.4f\n", $1, ($2 - $3) / ns * 100 }'
}
percent shown >"$work/shown.pct"; percent hidden >"$work/hidden.pct"
echo "tray-bench: ${seconds} s, $(uname -m), $(nproc) cores; % of one core per thread "
printf '%-22s %12s %12s %14s\n' thread "shown" "hidden (tray)" "hidden/shown"
join -a1 -a2 -e 0 -o 0,1.2,2.2 "$work/shown.pct" "$work/hidden.pct" |
  awk '{ r = ($2 > 0) ? sprintf("%.2f", $3 / $2) : "-"; printf "%-22s %11.4f%% %11.4f%% %14s\n", $1, $2, $3, r }'
printf '%-22s %9.1f MB %9.1f MB %14.2f\n' "memory (RSS)" "$(echo "$rss_shown / 1024" | bc -l)" \
  "$(echo "$rss_hidden / 1024" | bc -l)" "$(echo "$rss_hidden / $rss_shown" | bc -l)"
ui=$(awk '$1 == "UI" { print $2 }' "$work/hidden.pct")
echo "goal: the hidden UI thread under 0.05 % of a core: ${ui:-?} %"
