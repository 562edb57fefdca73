#!/bin/bash
# Fuzzes the report descriptor parser with libFuzzer for SECONDS seconds.
#   tests/fuzz/run-fuzz.sh SECONDS [BUILD_DIR]
# Builds the target with clang 14 (AddressSanitizer and UBSan on) in
# BUILD_DIR (default: build/fuzz in the source tree), starts from the seeds
# in tests/fuzz/seeds, and exits 0 when nothing crashed; a crashing input is
# left in BUILD_DIR. Exits 77 when clang 14 with libFuzzer is not installed.
set -euo pipefail

seconds=${1:?usage: run-fuzz.sh SECONDS [BUILD_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build_dir=${2:-$source_dir/build/fuzz}

compiler=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$compiler" ]; then
    echo "run-fuzz.sh: clang++ 14 not found (Debian: clang-14, libclang-rt-14-dev)" >&2
    exit 77
fi

mkdir -p "$build_dir/corpus"
binary="$build_dir/report_descriptor_fuzz"
parser="$source_dir/hid/backends/hidapi/report_descriptor.cpp"
target="$here/report_descriptor_fuzz.cpp"
if [ ! -x "$binary" ] || [ "$parser" -nt "$binary" ] || [ "$target" -nt "$binary" ]; then
    echo "run-fuzz.sh: building $binary"
    if ! "$compiler" -std=c++20 -O1 -g -fno-omit-frame-pointer \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -I "$source_dir/hid/backends/hidapi" "$parser" "$target" -o "$binary"; then
        if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
            "$compiler" -x c++ -fsanitize=fuzzer - -o "$build_dir/probe-libfuzzer" 2>/dev/null; then
            echo "run-fuzz.sh: $compiler cannot link libFuzzer (Debian: libclang-rt-14-dev)" >&2
            exit 77
        fi
        exit 1
    fi
fi

# The seeds are kept as hex text; libFuzzer wants raw files.
for seed in "$here"/seeds/*.hex; do
    bytes=$(tr -s ' \n\t' ' ' <"$seed" | sed -e 's/^ *//' -e 's/ *$//' -e 's/\([0-9A-Fa-f][0-9A-Fa-f]\)/\\x\1/g' -e 's/ //g')
    printf '%b' "$bytes" >"$build_dir/corpus/seed-$(basename "$seed" .hex)"
done

cd "$build_dir"
exec "$binary" -max_total_time="$seconds" -max_len=4200 -timeout=10 -rss_limit_mb=1024 \
    -print_final_stats=1 corpus
