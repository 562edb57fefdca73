#!/usr/bin/env bash
# Installs what is missing, builds the monitor and starts it.
#   scripts/start.sh           the monitor, for a real sensor
#   scripts/start.sh --demo    the demo, on a simulated sensor (no hardware needed)
# Further arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
program=sotra-monitor
if [[ "${1:-}" == "--demo" ]]; then program=sotra-monitor-demo; shift; fi
scripts/install-deps.sh
# The release build without its manual pages: one program needs neither them
# nor help2man, which writes them for the package.
scripts/configure.sh release -DSOTRA_MAN_PAGES=OFF >/dev/null
cmake --build --preset release -j"$(nproc)" --target "$program"
exec "build/release/app/$program" "$@"
