#!/bin/busybox sh
# First stage of the e2e guest (PID 1 in the initramfs): loads the modules,
# mounts the host's root read-only under a writable overlay and the results
# share, then switches into the host's root to run the scenarios there.
/bin/busybox mkdir -p /bin /sbin /usr/bin /usr/sbin /proc /sys /dev /hostroot /results /rw /newroot
/bin/busybox --install -s

halt_with() {
    echo "e2e-guest: $*"
    echo o >/proc/sysrq-trigger
    sleep 5
    exit 1
}

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
echo "e2e-guest: stage 1, kernel $(uname -r)"

while read -r module params; do
    insmod "/lib/modules/$module" $params || halt_with "cannot load $module"
done </modules.list

mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,ro hostroot /hostroot || halt_with "cannot mount the host's root"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 results /results || halt_with "cannot mount the results share"
mount -t tmpfs -o mode=0755 tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay overlay -o lowerdir=/hostroot,upperdir=/rw/upper,workdir=/rw/work /newroot ||
    halt_with "cannot mount the overlay root"
[ -f /results/rig.env ] || halt_with "no rig.env on the results share"
. /results/rig.env

mkdir -p /newroot/e2e-results
mount -o move /results /newroot/e2e-results || halt_with "cannot move the results share"
mount -o move /dev /newroot/dev || halt_with "cannot move /dev"
umount /proc /sys
exec switch_root /newroot /bin/sh "$E2E_STAGE2"
