#!/bin/sh
# Second stage of the e2e guest, PID 1 in the host's root (under a writable
# overlay): starts udev and the emulated sensors, runs the scenarios, writes
# one PASS/FAIL line per scenario to results.txt on the results share, and
# powers the guest off. Every wait is bounded; the host kills a hung guest.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root LANG=C.UTF-8 LC_ALL=C.UTF-8
out=/e2e-results
. "$out/rig.env"
log=$out/scenarios.log
results=$out/results.txt
: >"$results"

uptime_s() { cut -d' ' -f1 /proc/uptime; }
note() {
    echo "e2e-guest [$(uptime_s)]: $*"
    echo "== [$(uptime_s)] $*" >>"$log"
}
# A scenario's verdict line: to the results and the console (the log has the
# output it came from).
record() {
    echo "$*" >>"$results"
    echo "$*"
}
power_off() {
    sync
    echo o >/proc/sysrq-trigger
    sleep 10
    exit 0
}
# Polls a condition (a shell command) every 0.1 s until it holds or the
# limit in seconds runs out.
wait_until() {
    limit=$1
    shift
    tries=$((limit * 10))
    while [ "$tries" -gt 0 ]; do
        eval "$@" && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t configfs configfs /sys/kernel/config
# /run afresh, so nothing of the host's (such as its udev's socket) shows.
# /tmp stays the host's under the overlay: the rig's work dir may be there.
mount -t tmpfs -o mode=0755 tmpfs /run
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
note "stage 2 in the host's root, kernel $(uname -r)"

# udev as on a desktop: rules set the hidraw nodes' modes, and the monitor
# hears of devices after udev has done so.
tar -C "$E2E_UDEV_ROOT" --exclude=./.unpacked -cf - . | tar -C / --keep-directory-symlink -xf - 2>>"$log"
# No trigger for the devices already there: none of them is a HID device.
if [ -x /lib/systemd/systemd-udevd ] && /lib/systemd/systemd-udevd --daemon --resolve-names=never >>"$log" 2>&1; then
    note "udevd running"
else
    record "FAIL 0 udevd starts in the guest (see scenarios.log)"
fi

emu=$E2E_EMULATOR
control=/run/sotra-e2e
sensor1=$control/sensor1.sock
sensor2=$control/sensor2.sock
mkdir -p "$control"
ctl() { "$emu" ctl "$@"; }
"$emu" serve --name sensor1 --udc dummy_udc.0 --control "$sensor1" --serial E2E-0001 >>"$log" 2>&1 &
emu1=$!
"$emu" serve --name sensor2 --udc dummy_udc.1 --control "$sensor2" --serial E2E-0002 --unplugged >>"$log" 2>&1 &
emu2=$!
if ! ctl --wait 20 "$sensor1" ping >>"$log" 2>&1 || ! ctl --wait 20 "$sensor2" ping >>"$log" 2>&1; then
    record "FAIL 0 the emulated sensors start and answer on their control sockets"
    power_off
fi
sensor_node() { ctl "$1" get hidraw 2>/dev/null; }
if ! wait_until 30 '[ -n "$(sensor_node "$sensor1")" ] && [ -e "$(sensor_node "$sensor1")" ]'; then
    record "FAIL 0 the emulated sensor gets a hidraw node from the kernel"
    power_off
fi
timeout 30 udevadm settle --timeout=25 >>"$log" 2>&1
note "sensor plugged in as $(sensor_node "$sensor1")"

. "$E2E_HERE/guest/probe_scenarios.sh"
. "$E2E_HERE/guest/monitor_scenarios.sh"
. "$E2E_HERE/guest/readings_scenarios.sh"
. "$E2E_HERE/guest/long_use_scenarios.sh"

probe_reads_sensor
monitor_as_root
monitor_long_use
monitor_ticks_while_refused
access_for_ordinary_user
readings_follow_the_sensor

kill "$emu1" "$emu2" 2>/dev/null
wait_until 5 '! kill -0 "$emu1" 2>/dev/null && ! kill -0 "$emu2" 2>/dev/null'
note "done"
touch "$out/done"
power_off
