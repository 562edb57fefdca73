#!/usr/bin/env bash
# Builds and runs every test: the unit and window tests, the link and HID
# tests under ThreadSanitizer and AddressSanitizer+UBSan, a short fuzz run of
# the report-descriptor parser, the Windows build's tests under Wine, and the
# end-to-end run against a real kernel HID stack in QEMU (needs root: run
# through sudo when it works without a password, else skipped with the
# command that runs it).
#
#   scripts/test.sh            everything
#   scripts/test.sh --quick    unit and window tests only (about a minute
#                              once built)
#   scripts/test.sh --package  also build the .deb, install it, check it and
#                              remove it again (CI does; needs root)
#   scripts/test.sh --newcomer also try the README's first command and the
#                              quick tests on a fresh Debian 12 root, as a
#                              new user would (CI does; needs root and the
#                              network; tests/newcomer/run-newcomer.sh)
# SOTRA_WERROR=ON turns warnings into errors (CI does). Every stage listed
# below runs: a stage whose script is missing fails; one that cannot run here
# is named with its reason at the end. The last line is
# "tests: N passed, N failed, N skipped".
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
top=$PWD
jobs=$(nproc)
quick=0; package=0; newcomer=0
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    --package) package=1 ;;
    --newcomer) newcomer=1 ;;
    *) echo "usage: $0 [--quick] [--package] [--newcomer]" >&2; exit 2 ;;
  esac
done
werror=${SOTRA_WERROR:-OFF}

# --quick needs only what its one stage runs on, not the cross-compilers,
# Wine and QEMU of the others.
if [[ $quick -eq 1 ]]; then scripts/install-deps.sh --quick || exit 1
else scripts/install-deps.sh --test || exit 1; fi

stages_failed=0; failures=(); skips=()
tests_passed=0; tests_failed=0; tests_skipped=0
log_dir=$(mktemp -d); trap 'rm -rf "$log_dir"' EXIT

count_tests() {  # count_tests LOG RC: adds what the stage's runner reported
  local log=$1 rc=$2 n
  # ctest: "97% tests passed, 1 tests failed out of 40"; other runners: "N passed, N failed"
  if grep -qE '[0-9]+ tests failed out of [0-9]+' "$log"; then
    while read -r f total; do
      tests_passed=$((tests_passed + total - f)); tests_failed=$((tests_failed + f))
    done < <(grep -oE '[0-9]+ tests failed out of [0-9]+' "$log" | awk '{print $1, $6}')
    n=$(grep -oE '^ *[0-9]+ - .*\(Not Run|Skipped\)' "$log" | wc -l)
    tests_skipped=$((tests_skipped + n))
  elif grep -qE '^([A-Za-z0-9-]+: )?[0-9]+ passed, [0-9]+ failed' "$log"; then
    read -r p f < <(grep -E '^([A-Za-z0-9-]+: )?[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1 |
                    sed -E 's/^([A-Za-z0-9-]+: )?([0-9]+) passed, ([0-9]+) failed.*/\2 \3/')
    tests_passed=$((tests_passed + p)); tests_failed=$((tests_failed + f))
  elif [[ $rc -eq 0 ]]; then tests_passed=$((tests_passed + 1))
  elif [[ $rc -eq 77 ]]; then tests_skipped=$((tests_skipped + 1))
  else tests_failed=$((tests_failed + 1)); fi
  # A stage that failed outside its runner (a build error) counts as a failure.
  if [[ $rc -ne 0 && $rc -ne 77 ]] && ! grep -qE 'tests failed out of|[0-9]+ passed, [1-9][0-9]* failed' "$log"; then
    tests_failed=$((tests_failed + 1))
  fi
}

stage() {  # stage NAME COMMAND...: runs one stage; exit 77 means skipped
  local name=$1; shift
  local log="$log_dir/stage.log"
  echo; echo "=== $name"
  local t0=$SECONDS
  "$@" 2>&1 | tee "$log"; local rc=${PIPESTATUS[0]}
  count_tests "$log" "$rc"
  if [[ $rc -eq 0 ]]; then echo "=== $name: passed ($((SECONDS-t0)) s)"
  elif [[ $rc -eq 77 ]]; then
    # The stage's own word on why it could not run: its line saying so, else its last.
    local why; why=$(grep -iE 'skip' "$log" | tail -n 1)
    [[ -n $why ]] || why=$(grep -v '^[[:space:]]*$' "$log" | tail -n 1)
    skips+=("$name${why:+ ($why)}")
    echo "=== $name: skipped ($((SECONDS-t0)) s)"
  else stages_failed=$((stages_failed+1)); failures+=("$name"); echo "=== $name: FAILED (exit $rc, $((SECONDS-t0)) s)"; fi
}

run_script() {  # run_script PATH ARGS...: runs a stage's script, which must be there
  local path=$1; shift
  if [[ ! -e $path ]]; then echo "test.sh: FAILED: the stage's script $path is missing" >&2; return 1; fi
  if [[ ! -x $path ]]; then echo "test.sh: FAILED: the stage's script $path is not executable (chmod +x $path)" >&2; return 1; fi
  "$path" "$@"
}

as_root() {  # as_root PATH ARGS...: runs a stage's script as root, through sudo when that needs no password
  local path=$1; shift
  if [[ $(id -u) -eq 0 ]]; then run_script "$path" "$@"; return; fi
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    [[ -x $path ]] || { run_script "$path" "$@"; return; }
    local keep; mapfile -t keep < <(env | grep -E '^SOTRA_[A-Z0-9_]*=')  # sudo drops the environment
    sudo -n env "${keep[@]}" "$path" "$@"; return
  fi
  local command; command=$(printf '%q ' sudo "$top/$path" "$@")
  echo "test.sh: skipped: needs root; run it with: ${command% }"
  return 77
}

# The tests run in a home folder of their own, empty: what one leaves there
# (settings, a file dialog's state, an autostart entry) fails the stage, named,
# where it would otherwise land in the developer's own home.
in_empty_home() {  # in_empty_home COMMAND...
  local home rc=0 left
  home=$(mktemp -d) || return 1
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" "$@" || rc=$?
  left=$(cd "$home" && find . -mindepth 1 | sort | head -n 20)
  if [[ -n $left ]]; then
    echo "test.sh: the tests left these behind in their home folder:"
    printf '%s\n' "$left" | sed 's/^/  /'
    rc=1
  fi
  rm -rf "$home"
  return $rc
}

unit_tests() {
  scripts/configure.sh default -DSOTRA_WERROR="$werror" >/dev/null &&
  cmake --build --preset default -j"$jobs" &&
  in_empty_home env QT_QPA_PLATFORM=offscreen ctest --preset default -j"$jobs" --label-exclude e2e
}

sanitized() {  # sanitized PRESET: the link and HID tests, without the window
  local preset=$1
  scripts/configure.sh "$preset" -DSOTRA_WERROR="$werror" -DSOTRA_BUILD_GUI=OFF >/dev/null &&
  cmake --build --preset "$preset" -j"$jobs" &&
  # The fuzz replays are single-threaded parsers: nothing for ThreadSanitizer
  # to find, and its slowest tests.
  ctest --preset "$preset" -j"$jobs" --label-exclude "e2e|fuzz"
}

# The whole unit stage once more as the window's users run it, in a Russian
# locale (comma decimals, the system's texts in Russian) and a zone away from
# UTC, and the programs' output checks in a German one (the scrape also runs
# promtool on the exporter's page); on the default build of the first stage.
elsewhere() {
  local failed=0
  run_script tests/readings/watch_simulated.sh build/default/app/sotra-probe de_DE.UTF-8 || failed=1
  run_script tests/prometheus/prometheus_scrape.sh build/default/app/sotra-exporter de_DE.UTF-8 || failed=1
  in_empty_home env LC_ALL=ru_RU.UTF-8 TZ=Europe/Moscow QT_QPA_PLATFORM=offscreen \
    ctest --preset default -j"$jobs" --label-exclude e2e || failed=1
  return $failed
}
# sotra-exporter as a machine without libmosquitto builds it: the MQTT side
# switched off, only the exporter and its Prometheus tests built (the rest of
# the tree configured, not built; ccache keeps it cheap), then run: the unit
# tests, promtool and a real Prometheus scrape (label prometheus), its
# command lines, and the program saying MQTT is off at start.
exporter_without_mqtt() {
  local dir=build/exporter-no-mqtt exporter err
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOTRA_WERROR="$werror" \
    -DSOTRA_EXPORTER_MQTT=OFF -DSOTRA_BUILD_GUI=OFF -DSOTRA_BUILD_BENCH=OFF >/dev/null &&
  cmake --build "$dir" -j"$jobs" --target sotra-exporter exporter_tests metrics_sample || return 1
  exporter=$dir/app/sotra-exporter; err=$(mktemp)
  # Its command lines, --mqtt.* among them (refused, saying why).
  sh tests/programs/command_lines.sh "$exporter" >"$err" 2>&1 || { cat "$err"; rm -f "$err"; return 1; }
  timeout -s INT 2 "$exporter" --simulate 1 --web.listen-address 127.0.0.1:0 2>"$err"
  grep -q 'MQTT is off' "$err" ||
    { echo "FAIL: the exporter without MQTT does not say MQTT is off: $(cat "$err")"; rm -f "$err"; return 1; }
  rm -f "$err"
  ctest --test-dir "$dir" -j"$jobs" -L prometheus --output-on-failure
}
fuzzing() { run_script tests/fuzz/run-fuzz.sh "${SOTRA_FUZZ_SECONDS:-30}"; }
# Short runs of the benchmarks whose figures the programs' goals are stated
# in, on the default build: each prints its ratios against an anchor of the
# same run. Figures, no verdict: the stage fails only when one cannot run.
benchmarks() {
  bench/app-bench.sh --build build/default --runs 5 --cpu-seconds 5 &&
  bench/exporter-bench.sh build/default 10 &&
  QT_QPA_PLATFORM=offscreen build/default/bench/bench_history_window --seconds 3 --settle 1 2>&1 |
    grep -v 'does not support propagateSizeHints'
}
end_to_end() { as_root tests/e2e/run-e2e.sh "$top/build/default"; }
address_sanitized() {  # every test but the end-to-end rig, the window's offscreen
  scripts/configure.sh asan -DSOTRA_WERROR="$werror" >/dev/null &&
  cmake --build --preset asan -j"$jobs" &&
  # The fuzz replays' inputs are the fuzzing stage's seeds, which it runs
  # under AddressSanitizer and UBSan itself.
  in_empty_home ctest --preset asan -j"$jobs" --label-exclude "e2e|fuzz"
}

# The stages, in order: "WHEN|NAME|COMMAND ARGS...", WHEN being "quick" (always),
# "full" (without --quick), "package" (with --package) or "newcomer" (with
# --newcomer). Words of the command
# are split on spaces; a command that needs quoting is a function above.
stages=(
  "quick|unit and window tests|unit_tests"
  "full|unit and window tests under ru_RU and TZ=Europe/Moscow, output checks under de_DE|elsewhere"
  "full|the exporter without MQTT: its Prometheus side alone|exporter_without_mqtt"
  "full|link and hid tests under ThreadSanitizer|sanitized tsan"
  "full|link, hid, window and widget tests under AddressSanitizer+UBSan+LSan|address_sanitized"
  "full|fuzzing the descriptor parser and the sensor decoders|fuzzing"
  "full|benchmarks: start-up, the exporter, the history window (figures)|benchmarks"
  "full|Windows build under Wine|run_script scripts/test-windows.sh"
  "full|end-to-end in QEMU|end_to_end"
  "package|Debian package: install, check, remove|as_root scripts/check-package.sh"
  "newcomer|the README's first command on a fresh Debian 12|as_root tests/newcomer/run-newcomer.sh"
)

# The newcomer stage works in a root of its own and spends most of its time
# waiting on apt or on one core, as do the Wine, QEMU and package stages: it
# runs beside the others from the start, at the lowest CPU priority so their
# timing is theirs, and is reported when it ends.
background_name=; background_pid=; background_log="$log_dir/background.log"; background_t0=0
start_in_background() {  # start_in_background NAME COMMAND...
  background_name=$1; shift
  echo; echo "=== $background_name: started beside the other stages"
  background_t0=$SECONDS
  ( renice -n 19 -p "$BASHPID" >/dev/null; "$@" ) >"$background_log" 2>&1 &
  background_pid=$!
}
finish_background() {
  [[ -n $background_pid ]] || return 0
  echo; echo "=== $background_name (waiting for it to end)"
  local rc=0; wait "$background_pid" || rc=$?
  cat "$background_log"
  count_tests "$background_log" "$rc"
  local took=$((SECONDS - background_t0))
  if [[ $rc -eq 0 ]]; then echo "=== $background_name: passed ($took s, beside the others)"
  elif [[ $rc -eq 77 ]]; then
    local why; why=$(grep -iE 'skip' "$background_log" | tail -n 1)
    skips+=("$background_name${why:+ ($why)}"); echo "=== $background_name: skipped ($took s)"
  else stages_failed=$((stages_failed+1)); failures+=("$background_name")
    echo "=== $background_name: FAILED (exit $rc, $took s, beside the others)"; fi
}
trap '[[ -n $background_pid ]] && kill -- "$background_pid" 2>/dev/null; rm -rf "$log_dir"' EXIT

left_out=()
for entry in "${stages[@]}"; do
  IFS='|' read -r when name command <<<"$entry"
  [[ $when == newcomer && $newcomer -eq 1 ]] || continue
  read -r -a words <<<"$command"
  start_in_background "$name" "${words[@]}"
done
for entry in "${stages[@]}"; do
  IFS='|' read -r when name command <<<"$entry"
  case $when in
    quick) ;;
    full) [[ $quick -eq 0 ]] || { left_out+=("$name"); continue; } ;;
    package) [[ $package -eq 1 ]] || continue ;;
    newcomer) continue ;;  # started above, beside the others
    *) echo "test.sh: stage \"$name\" has an unknown WHEN \"$when\"" >&2; exit 2 ;;
  esac
  read -r -a words <<<"$command"
  stage "$name" "${words[@]}"
done

finish_background

joined() { local IFS=$'\037' all; all="$*"; echo "${all//$'\037'/, }"; }
echo
[[ ${#left_out[@]} -gt 0 ]] && echo "not run with --quick: $(joined "${left_out[@]}")"
for skipped in "${skips[@]}"; do echo "skipped stage: $skipped"; done
[[ $stages_failed -gt 0 ]] && echo "failed stages: $(joined "${failures[@]}")"
echo "tests: $tests_passed passed, $tests_failed failed, $tests_skipped skipped"
[[ $stages_failed -eq 0 ]]
