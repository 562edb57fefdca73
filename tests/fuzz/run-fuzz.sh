#!/bin/bash
# Fuzzes the decoders of what a device sends with libFuzzer, SECONDS seconds
# in all, split evenly across the targets:
#   report_descriptor  the report descriptor parser
#   received_report    a received feature report: its record, the status
#                      report in it and the probe's text of it
#   settings_command   the settings command and a control's value as a byte
#
#   tests/fuzz/run-fuzz.sh SECONDS [BUILD_DIR]
# Builds each target with clang 14 (AddressSanitizer and UBSan on) in
# BUILD_DIR (default: build/fuzz in the source tree), starts from its seeds in
# tests/fuzz/seeds/TARGET, and exits 0 when nothing crashed; a crashing input
# is left in BUILD_DIR/TARGET. Fails when clang 14 with libFuzzer is not
# installed.
set -euo pipefail

seconds=${1:?usage: run-fuzz.sh SECONDS [BUILD_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build_dir=${2:-$source_dir/build/fuzz}

compiler=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$compiler" ]; then
    echo "run-fuzz.sh: clang++ 14 not found (Debian: clang-14, libclang-rt-14-dev)" >&2
    exit 1
fi

# Each target: its sources beside the fuzz target, then its include folders.
sources_of() {
    case $1 in
    report_descriptor) echo "hid/backends/hidapi/report_descriptor.cpp" ;;
    received_report) echo "sensor/feature_report.cpp sensor/status_report.cpp sensor/settings.cpp" \
        "app/probe/status_report_text.cpp" ;;
    settings_command) echo "sensor/settings.cpp" ;;
    esac
}
includes_of() {
    case $1 in
    report_descriptor) echo "hid/backends/hidapi" ;;
    received_report) echo "sensor app/probe" ;;
    settings_command) echo "sensor" ;;
    esac
}
targets=(report_descriptor received_report settings_command)
per_target=$(( seconds / ${#targets[@]} ))
[ "$per_target" -ge 1 ] || per_target=1

build() {  # build TARGET: (re)builds BUILD_DIR/TARGET/TARGET_fuzz when a source is newer
    local name=$1 binary="$build_dir/$1/$1_fuzz" stale=0 files=() flags=()
    files=("$here/${name}_fuzz.cpp")
    for f in $(sources_of "$name"); do files+=("$source_dir/$f"); done
    for d in $(includes_of "$name"); do flags+=(-I "$source_dir/$d"); done
    [ -x "$binary" ] || stale=1
    for f in "${files[@]}"; do [ "$f" -nt "$binary" ] && stale=1; done
    [ "$stale" -eq 1 ] || return 0
    echo "run-fuzz.sh: building $binary"
    "$compiler" -std=c++20 -O1 -g -fno-omit-frame-pointer \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        "${flags[@]}" "${files[@]}" -o "$binary" && return 0
    if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        "$compiler" -x c++ -fsanitize=fuzzer - -o "$build_dir/probe-libfuzzer" 2>/dev/null; then
        echo "run-fuzz.sh: $compiler cannot link libFuzzer (Debian: libclang-rt-14-dev)" >&2
        exit 1
    fi
    exit 1
}

for name in "${targets[@]}"; do
    mkdir -p "$build_dir/$name/corpus"
    build "$name"
    # The seeds are kept as hex text; libFuzzer wants raw files.
    for seed in "$here/seeds/$name"/*.hex; do
        bytes=$(tr -s ' \n\t' ' ' <"$seed" | sed -e 's/^ *//' -e 's/ *$//' -e 's/\([0-9A-Fa-f][0-9A-Fa-f]\)/\\x\1/g' -e 's/ //g')
        printf '%b' "$bytes" >"$build_dir/$name/corpus/seed-$(basename "$seed" .hex)"
    done
done

for name in "${targets[@]}"; do
    echo "run-fuzz.sh: $name for $per_target s"
    (cd "$build_dir/$name" &&
        "./${name}_fuzz" -max_total_time="$per_target" -max_len=4200 -timeout=10 -rss_limit_mb=1024 \
            -print_final_stats=1 corpus)
done
