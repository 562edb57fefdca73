#!/usr/bin/env bash
# Makes the Windows packages as a release does: one cpack run in the
# cross-build gives both the zip and the installer, which the zip and
# installer tests then take from OUT_DIR.
#
#   cpack-packages.sh BUILD_DIR OUT_DIR VERSION
set -uo pipefail

build=$1 out=$2 version=$3
rm -rf "$out"
mkdir -p "$out"
if ! (cd "$build" && cpack -B "$out") >"$out/cpack.log" 2>&1; then
    sed 's/^/  | /' "$out/cpack.log"
    echo "FAILED: cpack"
    exit 1
fi
status=0
for package in "sotra-monitor-$version-win64.zip" "sotra-monitor-$version-win64-setup.exe"; do
    if [ -f "$out/$package" ]; then
        echo "ok: $package, $(du -k "$out/$package" | cut -f1) KiB"
    else
        echo "FAILED: cpack made no $package"
        status=1
    fi
done
[ "$status" -eq 0 ] || sed 's/^/  | /' "$out/cpack.log"
exit "$status"
