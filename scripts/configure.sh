#!/usr/bin/env bash
# Configures a build folder from its preset, as `cmake --preset PRESET ARGS...`
# does, but starts the folder's configuration afresh when an older checkout
# made it with another generator (the presets once used Make): CMake refuses
# to switch generators in place. The objects stay; the new generator rebuilds.
#   scripts/configure.sh PRESET [CMAKE ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1; shift
cache=build/$preset/CMakeCache.txt
fresh=()
if [[ -f $cache ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then fresh=(--fresh); fi
exec cmake --preset "$preset" "${fresh[@]}" "$@"
