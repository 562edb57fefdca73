#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those missing.
#   scripts/install-deps.sh          what building and running the monitor needs
#   scripts/install-deps.sh --package  also what the README's Debian package
#                                    needs (the manual pages, its dependencies)
#   scripts/install-deps.sh --quick  also what the unit and window tests need
#                                    (scripts/test.sh --quick)
#   scripts/install-deps.sh --test   also what the whole test suite and the
#                                    benchmarks need
# Says in one line what it installs and how much that downloads; apt's own
# output goes to a log that is shown only when apt fails.
set -euo pipefail

# One list per purpose; add a package to the list of what needs it.
# Ninja builds the presets; make serves a plain `cmake -S . -B …`, CMake's
# default, as the README's install without the package runs it.
build_pkgs=(cmake ninja-build make g++ pkg-config qt6-base-dev qt6-base-dev-tools
            libhidapi-dev libudev-dev fonts-liberation qt6-charts-dev libqt6opengl6-dev
            qt6-translations-l10n libcli11-dev libmosquitto-dev libssl-dev libsqlite3-dev)
# sqlite3: the store's tests check its files with the command-line tool users have.
unit_test_pkgs=(libgtest-dev libbenchmark-dev sqlite3)
fuzz_pkgs=(clang libclang-rt-14-dev)
package_check_pkgs=(desktop-file-utils appstream dpkg-dev file librsvg2-bin)
# The Debian package (the release preset, cpack -G DEB): help2man writes its
# manual pages from each program's --help; dpkg-shlibdeps (dpkg-dev, which
# needs file) names the libraries it depends on.
deb_build_pkgs=(help2man dpkg-dev file)
# The package stage: lintian checks the .deb.
deb_pkgs=("${deb_build_pkgs[@]}" lintian)
e2e_pkgs=(qemu-system-x86 busybox-static cpio kmod)
windows_pkgs=(g++-mingw-w64-x86-64-posix wine64 fonts-wine x11-utils imagemagick nsis)
bench_pkgs=(time xvfb xauth)
# The alarms' desktop tests: a notification server on a private session bus,
# a tray, an X display.
desktop_test_pkgs=(dunst trayer dbus xvfb xauth)
readings_pkgs=(prometheus curl systemd mosquitto mosquitto-clients jq openssl)
# The output checks run once more in the locales of the window's users.
locale_pkgs=(locales)
# The newcomer stage lays a fresh Debian root to try the README's commands in.
newcomer_pkgs=(debootstrap)
test_locales=(ru_RU.UTF-8 de_DE.UTF-8)
# The settings file's JSON (header-only), for the build.
build_pkgs+=(nlohmann-json3-dev)

# What the first test stage runs on (the unit and window tests, the shipped
# metadata's validators, the exposition's checker, the locales), without the
# cross-compilers, Wine and QEMU of the longer stages.
quick_test_pkgs=("${unit_test_pkgs[@]}" "${package_check_pkgs[@]}" "${readings_pkgs[@]}"
                 "${locale_pkgs[@]}" "${desktop_test_pkgs[@]}")

pkgs=("${build_pkgs[@]}")
case "${1:-}" in
  "") ;;
  --package) pkgs+=("${deb_build_pkgs[@]}") ;;
  --quick) pkgs+=("${quick_test_pkgs[@]}") ;;
  --test) pkgs+=("${quick_test_pkgs[@]}" "${fuzz_pkgs[@]}" "${e2e_pkgs[@]}" "${windows_pkgs[@]}"
                 "${bench_pkgs[@]}" "${deb_pkgs[@]}" "${newcomer_pkgs[@]}") ;;
  *) echo "usage: $0 [--package | --quick | --test]" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
# Locales the test set needs that the system has not generated ("ru_RU.utf8"
# is how locale -a names ru_RU.UTF-8).
missing_locales=()
if [[ "${1:-}" == --test || "${1:-}" == --quick ]]; then
  for l in "${test_locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || missing_locales+=("$l")
  done
fi
[[ ${#missing[@]} -eq 0 && ${#missing_locales[@]} -eq 0 ]] && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root (or sudo) to install: ${missing[*]} ${missing_locales[*]}" >&2; exit 1; }
  as_root=(sudo)
fi

generate_locales() {  # adds the test locales to /etc/locale.gen and generates them
  [[ ${#missing_locales[@]} -gt 0 ]] || return 0
  echo "install-deps: generating the locales ${missing_locales[*]}"
  local l
  for l in "${missing_locales[@]}"; do
    "${as_root[@]}" sed -i -E "s/^# *(${l//./\\.} UTF-8)/\\1/" /etc/locale.gen
    grep -qx "$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  done
  "${as_root[@]}" locale-gen >/dev/null || { echo "install-deps: locale-gen failed" >&2; exit 1; }
}
if [[ ${#missing[@]} -eq 0 ]]; then generate_locales; exit 0; fi
# sudo drops the caller's environment, so the front end is set behind it;
# without it debconf falls back to asking on the terminal.
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C
     apt-get -qq -o Dpkg::Use-Pty=0 -o APT::Color=0 -o DPkg::Lock::Timeout=300)

log=$(mktemp "${TMPDIR:-/tmp}/install-deps.XXXXXX.log")
trap 'rm -f "$log"' EXIT
quietly() {  # quietly WHAT COMMAND...: runs apt into the log; shows it on failure
  local what=$1; shift
  if ! "$@" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: $what failed (apt's output above)" >&2
    exit 1
  fi
}

quietly "apt-get update" "${apt[@]}" update
# What apt would install with what they need, and what it has to download
# for that (packages already in apt's cache cost nothing).
if ! plan=$(LC_ALL=C apt-get install -s --no-install-recommends "${missing[@]}" 2>&1); then
  printf '%s\n' "$plan" >&2
  echo "install-deps: apt cannot install ${missing[*]} (above)" >&2
  exit 1
fi
count=$(grep -c '^Inst ' <<<"$plan") || true
bytes=$(LC_ALL=C apt-get install -qq --print-uris --no-install-recommends "${missing[@]}" 2>/dev/null |
        awk '{ n += $3 } END { print n + 0 }')
echo "install-deps: installing ${missing[*]}" \
     "($count package$([[ $count == 1 ]] || echo s) with what they need," \
     "$(awk -v b="$bytes" 'BEGIN { printf "%.1f MB", b / 1e6 }') to download)"
quietly "apt-get install" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
generate_locales
