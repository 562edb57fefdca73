#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those missing.
#   scripts/install-deps.sh          what building and running the monitor needs
#   scripts/install-deps.sh --test   also what the whole test suite needs
set -euo pipefail

build_pkgs=(cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools
            libhidapi-dev libudev-dev fonts-liberation)
build_pkgs+=(libmicrohttpd-dev)
test_pkgs=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
           xvfb xauth librsvg2-bin desktop-file-utils appstream dpkg-dev file
           qemu-system-x86 busybox-static cpio kmod
           g++-mingw-w64-x86-64-posix wine64)
test_pkgs+=(prometheus curl systemd)

pkgs=("${build_pkgs[@]}")
[[ "${1:-}" == "--test" ]] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
