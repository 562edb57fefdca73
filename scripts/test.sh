#!/usr/bin/env bash
# Builds and runs every test: the unit and window tests, the link and HID
# tests under ThreadSanitizer and AddressSanitizer+UBSan, a short fuzz run of
# the report-descriptor parser, the Windows build's tests under Wine, and the
# end-to-end run against a real kernel HID stack in QEMU (needs root; skipped
# otherwise).
#
#   scripts/test.sh            everything
#   scripts/test.sh --quick    unit and window tests only
#   scripts/test.sh --package  also build the .deb, install it, check it and
#                              remove it again (CI does; needs root)
# SOTRA_WERROR=ON turns warnings into errors (CI does).
set -uo pipefail
cd "$(dirname "$0")/.."
top=$PWD
jobs=$(nproc)
quick=0; package=0
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    --package) package=1 ;;
    *) echo "usage: $0 [--quick] [--package]" >&2; exit 2 ;;
  esac
done
werror=${SOTRA_WERROR:-OFF}

scripts/install-deps.sh --test || exit 1

stages_failed=0; failures=()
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
  elif [[ $rc -eq 77 ]]; then echo "=== $name: skipped ($((SECONDS-t0)) s)"
  else stages_failed=$((stages_failed+1)); failures+=("$name"); echo "=== $name: FAILED (exit $rc, $((SECONDS-t0)) s)"; fi
}

unit_tests() {
  cmake --preset default -DSOTRA_WERROR="$werror" >/dev/null &&
  cmake --build --preset default -j"$jobs" &&
  QT_QPA_PLATFORM=offscreen ctest --preset default -j"$jobs" --label-exclude e2e
}

sanitized() {  # sanitized PRESET
  local preset=$1
  cmake --preset "$preset" -DSOTRA_WERROR="$werror" -DSOTRA_BUILD_GUI=OFF >/dev/null &&
  cmake --build --preset "$preset" -j"$jobs" &&
  ctest --preset "$preset" -j"$jobs" --label-exclude e2e
}

gui_sanitized() {  # the window and widget tests, offscreen, under ASan+UBSan+LSan
  cmake --preset asan-gui -DSOTRA_WERROR="$werror" >/dev/null &&
  cmake --build --preset asan-gui -j"$jobs" &&
  ctest --preset asan-gui -j"$jobs"
}

stage "unit and window tests" unit_tests
if [[ $quick -eq 0 ]]; then
  stage "link and hid tests under ThreadSanitizer" sanitized tsan
  stage "link and hid tests under AddressSanitizer+UBSan" sanitized asan
  stage "window and widget tests under AddressSanitizer+UBSan+LSan" gui_sanitized
  [[ -x tests/fuzz/run-fuzz.sh ]] && stage "report descriptor fuzzing" tests/fuzz/run-fuzz.sh "${SOTRA_FUZZ_SECONDS:-30}"
  [[ -x scripts/test-windows.sh ]] && stage "Windows build under Wine" scripts/test-windows.sh
  [[ -x tests/e2e/run-e2e.sh ]] && stage "end-to-end in QEMU" tests/e2e/run-e2e.sh "$top/build/default"
fi
if [[ $package -eq 1 && -x scripts/check-package.sh ]]; then
  stage "Debian package: install, check, remove" scripts/check-package.sh
fi

echo
[[ $stages_failed -gt 0 ]] && echo "failed stages: ${failures[*]}"
echo "tests: $tests_passed passed, $tests_failed failed, $tests_skipped skipped"
[[ $stages_failed -eq 0 ]]
