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

passed=0; failed=0; skipped=0; failures=()
stage() {  # stage NAME COMMAND...: runs one stage, 77 means skipped
  local name=$1; shift
  echo; echo "=== $name"
  local t0=$SECONDS
  "$@"; local rc=$?
  if [[ $rc -eq 0 ]]; then passed=$((passed+1)); echo "=== $name: passed ($((SECONDS-t0)) s)"
  elif [[ $rc -eq 77 ]]; then skipped=$((skipped+1)); echo "=== $name: skipped ($((SECONDS-t0)) s)"
  else failed=$((failed+1)); failures+=("$name"); echo "=== $name: FAILED (exit $rc, $((SECONDS-t0)) s)"; fi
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

stage "unit and window tests" unit_tests
if [[ $quick -eq 0 ]]; then
  stage "link and hid tests under ThreadSanitizer" sanitized tsan
  stage "link and hid tests under AddressSanitizer+UBSan" sanitized asan
  [[ -x tests/fuzz/run-fuzz.sh ]] && stage "report descriptor fuzzing" tests/fuzz/run-fuzz.sh "${SOTRA_FUZZ_SECONDS:-30}"
  [[ -x scripts/test-windows.sh ]] && stage "Windows build under Wine" scripts/test-windows.sh
  [[ -x tests/e2e/run-e2e.sh ]] && stage "end-to-end in QEMU" tests/e2e/run-e2e.sh "$top/build/default"
fi
if [[ $package -eq 1 && -x scripts/check-package.sh ]]; then
  stage "Debian package: install, check, remove" scripts/check-package.sh
fi

echo
[[ $failed -gt 0 ]] && echo "failed stages: ${failures[*]}"
echo "stages: $passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 ]]
