#!/bin/bash
# End-to-end rig: boots Debian's stock kernel under QEMU with the host's root
# shared read-only, plugs in an emulated sensor (configfs gadget + FunctionFS
# on dummy_hcd) and runs sotra-probe and the monitor against it through the
# kernel's real USB, HID and hidraw stack.
#
#   tests/e2e/run-e2e.sh [BUILD_DIR]      (default: build/default)
#
# Needs root and QEMU (installed from Debian's packages when missing) and
# fetches the kernel and udev packages once into the work dir
# (SOTRA_E2E_WORK, default tests/e2e/work). Exit status: 0 all scenarios
# passed, 1 a scenario failed or the guest hung, 77 the rig cannot run here.
# Results and the guest console land in the results folder it prints.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build_arg=${1:-$repo/build/default}
work=${SOTRA_E2E_WORK:-$here/work}
guest_timeout=${SOTRA_E2E_GUEST_TIMEOUT:-600}
# Unplug/replug cycles of the long-use scenario (fewer for a quick look).
replug_cycles=${SOTRA_E2E_REPLUG_CYCLES:-100}

started=$SECONDS
say() { printf 'e2e [%3ds]: %s\n' "$((SECONDS - started))" "$*"; }
skip() { say "SKIPPED: $*"; exit 77; }
fail() { say "FAILED: $*"; exit 1; }

# The modules the guest loads, in this order (each after what it needs).
guest_modules=(virtio_pci 9pnet_virtio 9p overlay configfs dummy_hcd libcomposite usb_f_fs usbhid hid-generic)
# Three UDCs: the sensor, a second sensor or look-alike, and a spare.
dummy_hcd_params="num=3"

[ "$(id -u)" = 0 ] || skip "needs root (configfs gadgets and QEMU's 9p root share)"
[ -d "$build_arg" ] || fail "build dir $build_arg does not exist; build first"
build=$(cd "$build_arg" && pwd)
mkdir -p "$work" || fail "cannot make $work"
work=$(cd "$work" && pwd)
# The guest sees the host's files at the same paths, except under the
# file systems it mounts afresh.
for path in "$here" "$build" "$work"; do
    case "$path" in
    /run/* | /dev/* | /proc/* | /sys/*) fail "$path is hidden inside the guest; use a checkout, build and work dir elsewhere" ;;
    esac
done

# --- tools -------------------------------------------------------------------
busybox_is_static() {
    [ -x /bin/busybox ] && ! ldd /bin/busybox >/dev/null 2>&1
}
missing=()
command -v qemu-system-x86_64 >/dev/null || missing+=(qemu-system-x86)
busybox_is_static || missing+=(busybox-static)
command -v cpio >/dev/null || missing+=(cpio)
# udevd runs in the guest from the udev package unpacked over the host's
# root, so the host provides its libraries.
for pkg in libkmod2 libacl1 libblkid1 libcap2 libselinux1; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    if ! timeout 300 apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1; then
        timeout 120 apt-get update -qq >/dev/null 2>&1
        timeout 300 apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
            skip "cannot install ${missing[*]}"
    fi
fi
command -v qemu-system-x86_64 >/dev/null && busybox_is_static && command -v cpio >/dev/null ||
    skip "qemu-system-x86_64, a static busybox or cpio is missing"

# --- packages: the stock kernel and udev, downloaded once --------------------
cache=$work/cache
mkdir -p "$cache" || fail "cannot make $cache"

resolve_kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/ { print $2; exit }'
}
# Downloads package $1 into the cache unless a .deb of it is there; prints
# the .deb's path.
fetch_deb() {
    local pkg=$1 deb
    deb=$(ls "$cache/${pkg}"_*.deb 2>/dev/null | sort -V | tail -n 1)
    if [ -z "$deb" ]; then
        (cd "$cache" && timeout 300 apt-get download -qq -o APT::Sandbox::User=root "$pkg" >/dev/null 2>&1) || return 1
        deb=$(ls "$cache/${pkg}"_*.deb 2>/dev/null | sort -V | tail -n 1)
    fi
    [ -n "$deb" ] && echo "$deb"
}

kernel_pkg=$(resolve_kernel_package)
if [ -z "$kernel_pkg" ]; then
    timeout 120 apt-get update -qq >/dev/null 2>&1
    kernel_pkg=$(resolve_kernel_package)
fi
if [ -z "$kernel_pkg" ]; then
    # No package lists: fall back on the newest kernel downloaded before.
    cached=$(ls "$cache"/linux-image-*.deb 2>/dev/null | sort -V | tail -n 1)
    [ -n "$cached" ] || skip "cannot resolve linux-image-amd64's kernel (no package lists) and nothing is cached"
    kernel_pkg=$(basename "$cached" | cut -d_ -f1)
    say "package lists unavailable; using cached $kernel_pkg"
fi
kernel_deb=$(fetch_deb "$kernel_pkg") || skip "cannot download $kernel_pkg and it is not cached"
udev_deb=$(fetch_deb udev) || skip "cannot download udev and it is not cached"
say "kernel package $(basename "$kernel_deb"), udev package $(basename "$udev_deb")"

# Unpacks only what the guest needs, once per .deb.
kernel_root=$work/kernel/$(basename "$kernel_deb" .deb)
if [ ! -e "$kernel_root/.unpacked" ]; then
    rm -rf "$kernel_root" && mkdir -p "$kernel_root"
    dpkg-deb --fsys-tarfile "$kernel_deb" | tar -x -C "$kernel_root" --wildcards \
        './boot/vmlinuz-*' './boot/config-*' './lib/modules/*/modules.*' \
        './lib/modules/*/kernel/drivers/usb/*' './lib/modules/*/kernel/drivers/hid/*' \
        './lib/modules/*/kernel/drivers/virtio/*' './lib/modules/*/kernel/net/9p/*' \
        './lib/modules/*/kernel/fs/9p/*' './lib/modules/*/kernel/fs/netfs/*' \
        './lib/modules/*/kernel/fs/fscache/*' './lib/modules/*/kernel/fs/overlayfs/*' \
        './lib/modules/*/kernel/fs/configfs/*' || fail "cannot unpack $kernel_deb"
    kver=$(ls "$kernel_root/lib/modules" | head -n 1)
    # The package leaves modules.dep to its postinst; make it here.
    busybox depmod -b "$kernel_root" "$kver" || fail "depmod failed for $kver"
    touch "$kernel_root/.unpacked"
fi
kver=$(ls "$kernel_root/lib/modules" | head -n 1)
vmlinuz=$(ls "$kernel_root"/boot/vmlinuz-* | head -n 1)
[ -f "$vmlinuz" ] && [ -f "$kernel_root/lib/modules/$kver/modules.dep" ] || fail "kernel unpacked incompletely in $kernel_root"

udev_root=$work/udev/$(basename "$udev_deb" .deb)
if [ ! -e "$udev_root/.unpacked" ]; then
    rm -rf "$udev_root" && mkdir -p "$udev_root"
    dpkg-deb -x "$udev_deb" "$udev_root" || fail "cannot unpack $udev_deb"
    touch "$udev_root/.unpacked"
fi
unresolved=$(ldd "$udev_root/bin/udevadm" 2>&1 | awk '/not found/ { print $1 }' | tr '\n' ' ')
[ -z "$unresolved" ] || fail "udevadm from $(basename "$udev_deb") lacks host libraries: $unresolved"

# --- the programs under test --------------------------------------------------
find_program() {
    find "$build" -maxdepth 4 -type f -name "$1" -perm -u+x 2>/dev/null | head -n 1
}
emulator=$(find_program sotra-sensor-emu)
probe=$(find_program sotra-probe)
monitor=$(find_program sotra-e2e-monitor)
[ -n "$emulator" ] || fail "sotra-sensor-emu is not built in $build (cmake --build $build --target sotra-sensor-emu)"
[ -n "$probe" ] || say "sotra-probe is not built in $build: its scenarios will fail"
[ -n "$monitor" ] || say "sotra-e2e-monitor is not built in $build: the monitor scenarios will fail"

# --- results folder and initramfs ---------------------------------------------
results=$work/results/$(date +%Y%m%d-%H%M%S)-$$
mkdir -p "$results" || fail "cannot make $results"
ln -sfn "$results" "$work/results/latest"
# Keep the ten newest runs.
ls -1d "$work"/results/2*/ 2>/dev/null | sort | head -n -10 | xargs -r rm -rf
say "results in $results"

# The initramfs is made afresh each run (it takes a second) and removed after.
scratch=$(mktemp -d "$work/initramfs.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
initramfs_dir=$scratch/root
initramfs=$scratch/initramfs.cpio.gz
mkdir -p "$initramfs_dir"/{bin,dev,proc,sys,lib/modules}
cp /bin/busybox "$initramfs_dir/bin/busybox"
mknod -m 600 "$initramfs_dir/dev/console" c 5 1

# The modules with everything they need, dependencies first (modules.dep
# lists a module's dependencies transitively).
declare -A module_path=() module_deps=() module_loaded=()
while IFS=: read -r path deps; do
    name=$(basename "$path" .ko)
    name=${name//-/_}
    module_path[$name]=$path
    module_deps[$name]=$deps
done <"$kernel_root/lib/modules/$kver/modules.dep"
module_order=()
add_module() {
    local name=${1//-/_} dep
    [ -n "${module_loaded[$name]:-}" ] && return 0
    [ -n "${module_path[$name]:-}" ] || { say "module $1 is not in $kernel_pkg; assuming it is built in"; return 0; }
    for dep in ${module_deps[$name]}; do
        add_module "$(basename "$dep" .ko)"
    done
    module_loaded[$name]=1
    module_order+=("$name")
}
for m in "${guest_modules[@]}"; do add_module "$m"; done
: >"$initramfs_dir/modules.list"
for name in "${module_order[@]}"; do
    cp "$kernel_root/lib/modules/$kver/${module_path[$name]}" "$initramfs_dir/lib/modules/$name.ko"
    params=""
    [ "$name" = dummy_hcd ] && params=$dummy_hcd_params
    echo "$name.ko $params" >>"$initramfs_dir/modules.list"
done
cp "$here/guest/initramfs_init.sh" "$initramfs_dir/init"
chmod 755 "$initramfs_dir/init"
(cd "$initramfs_dir" && find . | cpio -o -H newc --quiet | gzip -1) >"$initramfs" || fail "cannot build the initramfs"

# What the guest needs to know, in a file on the results share.
quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
{
    echo "E2E_STAGE2=$(quote "$here/guest/run_scenarios.sh")"
    echo "E2E_HERE=$(quote "$here")"
    echo "E2E_BUILD=$(quote "$build")"
    echo "E2E_EMULATOR=$(quote "$emulator")"
    echo "E2E_PROBE=$(quote "$probe")"
    echo "E2E_MONITOR=$(quote "$monitor")"
    echo "E2E_UDEV_ROOT=$(quote "$udev_root")"
    echo "E2E_REPLUG_CYCLES=$(quote "$replug_cycles")"
} >"$results/rig.env"

# --- the guest -----------------------------------------------------------------
say "booting $kernel_pkg under QEMU (limit ${guest_timeout}s)"
accel="-accel tcg,thread=multi -cpu max"
timeout --kill-after=10 "$guest_timeout" qemu-system-x86_64 \
    -nodefaults -display none -no-reboot -nic none \
    $accel -smp 2 -m 1024 \
    -serial stdio \
    -kernel "$vmlinuz" -initrd "$initramfs" \
    -append "console=ttyS0 panic=-1 loglevel=4" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$results,mount_tag=results,security_model=none,multidevs=remap" \
    </dev/null >"$results/console.log" 2>&1
qemu_rc=$?

# --- verdict -------------------------------------------------------------------
if [ -f "$results/results.txt" ]; then
    grep -E '^(PASS|FAIL|NOTE) ' "$results/results.txt"
fi
passed=$(grep -c '^PASS ' "$results/results.txt" 2>/dev/null)
failed=$(grep -c '^FAIL ' "$results/results.txt" 2>/dev/null)
passed=${passed:-0}
failed=${failed:-0}
verdict=0
if [ "$qemu_rc" = 124 ] || [ "$qemu_rc" = 137 ]; then
    say "guest hung: killed after ${guest_timeout}s; console tail:"
    tail -n 30 "$results/console.log"
    verdict=1
elif [ ! -f "$results/done" ]; then
    say "guest ended (QEMU status $qemu_rc) before finishing the scenarios; console tail:"
    tail -n 30 "$results/console.log"
    verdict=1
fi
[ "$failed" = 0 ] && [ "$passed" -gt 0 ] || verdict=1
say "guest console: $results/console.log, scenario output: $results/scenarios.log"
echo "e2e: $passed passed, $failed failed"
exit $verdict
