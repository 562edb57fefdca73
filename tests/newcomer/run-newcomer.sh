#!/usr/bin/env bash
# Tries the README's first command as someone new to the project would: on a
# fresh minimal Debian 12, as an ordinary user with sudo, in a clone of this
# checkout. Passes when the demo that command starts has run for 10 s; prints
# the time it took, the packages it installed and what they cost. Then, in
# the same root, what `scripts/test.sh --quick` needs must install and serve:
#
#   tests/newcomer/run-newcomer.sh                the quick tests' packages, their
#                                                 build configured, and the tests
#                                                 that call the tools those packages
#                                                 bring (store, MQTT, Prometheus,
#                                                 the shipped metadata) built and run
#   tests/newcomer/run-newcomer.sh --whole-quick  all of `scripts/test.sh --quick`
#   tests/newcomer/run-newcomer.sh --no-quick     the README's first command only
#
# The default is what CI runs: the whole quick stage would build again, beside
# the other stages, the very build the unit stage has just tested, and double
# the run's compiling; what only a fresh root can show is a package missing
# from the quick list, and the tests that use those packages show it.
#
# Needs root (debootstrap, chroot, namespaces) and the network (apt in the
# root fetches what it lacks). Exits 0 when everything passed, 77 when it
# cannot run here, 1 otherwise.
#
# The pristine root (debootstrap --variant=minbase, plus git and sudo, with
# apt's package lists emptied as in Debian's own images, so a missing
# `apt-get update` shows) is laid once and kept as a tarball in
# $SOTRA_NEWCOMER_CACHE (default /var/cache/sotra-newcomer); later runs unpack
# it in seconds. Each run starts from that tarball: nothing of a former run
# is left.
#
# The root runs in its own mount and PID namespaces (unshare): /proc of its
# own, a minimal /dev, a tmpfs /tmp; when the run ends every process in it
# ends and every mount goes. The .debs of the host's apt archive cache
# (/var/cache/apt/archives) are linked into the root's own cache so they are
# not downloaded again, and what the root downloads is linked back for the
# next run (SOTRA_NEWCOMER_APT_CACHE=0 turns both off): what is installed
# still starts from nothing, only the download is saved; the root's apt
# keeps locks of its own, so it never waits on the host's. The
# download size printed is that of every package installed, as a machine
# without that cache fetches them (install-deps' own line counts only what
# was not in the cache).
set -euo pipefail
# The whole script is one block, read before it runs: a checkout changed
# during the long run does not change the run.
{
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cache=${SOTRA_NEWCOMER_CACHE:-/var/cache/sotra-newcomer}
mirror=${SOTRA_NEWCOMER_MIRROR:-http://deb.debian.org/debian}
suite=bookworm
pristine=$cache/$suite-minbase.tar
user=newcomer
quick=slice
case "${1:-}" in
  "") ;;
  --no-quick) quick=none ;;
  --whole-quick) quick=whole ;;
  *) echo "usage: $0 [--no-quick | --whole-quick]" >&2; exit 2 ;;
esac

say() { printf 'newcomer: %s\n' "$*"; }
skip() { say "skipped: $*"; exit 77; }
fail() { say "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || skip "needs root (debootstrap and chroot); run it with: sudo $0"
for tool in debootstrap unshare chroot tar git; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps.sh --test)"
done

# --- the pristine root, laid once --------------------------------------------
if [ ! -s "$pristine" ]; then
  say "laying a fresh Debian 12 minbase root (once; kept as $pristine)"
  mkdir -p "$cache"
  lay=$(mktemp -d "$cache/lay.XXXXXX")
  trap 'rm -rf "$lay"' EXIT
  debootstrap --variant=minbase --include=git,sudo "$suite" "$lay/root" "$mirror" \
    >"$lay/debootstrap.log" 2>&1 || { tail -n 30 "$lay/debootstrap.log" >&2; fail "debootstrap"; }
  # As Debian's images ship: the release, its updates and security, and no
  # package lists until the first `apt-get update`.
  cat >"$lay/root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb http://deb.debian.org/debian-security $suite-security main
EOF
  rm -rf "$lay/root/var/lib/apt/lists/"* "$lay/root/var/cache/apt/archives/"*.deb
  mkdir -p "$lay/root/var/lib/apt/lists/partial"
  tar -C "$lay/root" -cf "$pristine.part" . && mv "$pristine.part" "$pristine"
  rm -rf "$lay"; trap - EXIT
fi

# --- this run's root, from the tarball ----------------------------------------
work=$(mktemp -d "${TMPDIR:-/var/tmp}/sotra-newcomer.XXXXXX")
cleanup() { rm -rf --one-file-system "$work"; }
trap cleanup EXIT
root=$work/root
mkdir "$root"
t0=$SECONDS
tar -C "$root" -xf "$pristine"
say "fresh root unpacked in $((SECONDS - t0)) s"

# An ordinary user who may use sudo without a password, as on a desktop where
# the user is an administrator.
chroot "$root" useradd --create-home --shell /bin/bash "$user"
echo "$user ALL=(ALL) NOPASSWD:ALL" >"$root/etc/sudoers.d/$user"
chmod 440 "$root/etc/sudoers.d/$user"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# sudo looks the machine's own name up.
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >"$root/etc/hosts"
host_debs=/var/cache/apt/archives
use_apt_cache=0
if [ "${SOTRA_NEWCOMER_APT_CACHE:-1}" = 1 ] && [ -d "$host_debs" ]; then
  use_apt_cache=1
  # Hard links where both are on one file system, else copies.
  find "$host_debs" -maxdepth 1 -name '*.deb' -exec cp -l -t "$root/var/cache/apt/archives" {} + 2>/dev/null ||
    find "$host_debs" -maxdepth 1 -name '*.deb' -exec cp -n -t "$root/var/cache/apt/archives" {} +
fi
# The checkout's commits, as a clone gives them: nothing uncommitted, no build.
git clone -q "$top" "$root/home/$user/sotra-monitor"
chroot "$root" chown -R "$user:$user" "/home/$user/sotra-monitor"

# The README's start command, word for word: the first line of the README
# that starts the demo.
command=$(grep -m1 -E '^scripts/start\.sh --demo' "$root/home/$user/sotra-monitor/README.md" |
          sed -E 's/[[:space:]]*#.*$//')
[ -n "$command" ] || fail "the README has no line starting with 'scripts/start.sh --demo'"
say "the README's command: $command"

chroot "$root" dpkg-query -W -f='${Package}\n' | sort >"$work/before"

# What runs inside the root as the user: the command, until the demo it
# starts has run for 10 s. start.sh ends by exec'ing the demo, so the
# command's own process turns into it.
cat >"$root/home/$user/try-start.sh" <<'EOF'
#!/bin/bash
cd ~/sotra-monitor
bash -c "$1" >~/start.log 2>&1 &
pid=$!
t0=$SECONDS
while kill -0 "$pid" 2>/dev/null; do
  case $(readlink "/proc/$pid/exe" 2>/dev/null) in
    */sotra-monitor-demo)
      echo "the demo started after $((SECONDS - t0)) s" >~/started
      sleep 10
      if kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null; exit 0; fi
      break ;;
  esac
  sleep 0.5
done
wait "$pid"; echo "the command ended with status $?" >>~/started
exit 1
EOF
chmod 755 "$root/home/$user/try-start.sh"

keep_debs() {  # links what the root fetched into the host's cache, for the next run
  [ "$use_apt_cache" = 1 ] || return 0
  find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n -l -t "$host_debs" {} + 2>/dev/null || true
}

# in_root COMMAND...: runs COMMAND as the user inside the root, in namespaces
# of its own, with the environment of a desktop-less login: no DISPLAY, the
# C.UTF-8 locale, Qt's offscreen platform.
in_root() {
  unshare --mount --pid --fork --propagation private /bin/bash -s "$root" "$user" "$@" <<'EOF'
set -e
root=$1 user=$2; shift 2
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mount -t tmpfs -o mode=755 tmpfs "$root/dev"
for node in null zero full random urandom tty; do
  touch "$root/dev/$node"; mount --bind "/dev/$node" "$root/dev/$node"
done
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
ln -s /proc/self/fd "$root/dev/fd"
exec chroot "$root" /usr/bin/env -i HOME="/home/$user" USER="$user" LOGNAME="$user" SHELL=/bin/bash \
  PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  /usr/bin/setpriv --reuid="$user" --regid="$user" --init-groups --inh-caps=-all "$@"
EOF
}

say "running it as $user (offscreen, no DISPLAY, LANG=C.UTF-8, apt lists empty)"
t0=$SECONDS
status=0
in_root timeout 3600 "/home/$user/try-start.sh" "$command" || status=$?
took=$((SECONDS - t0))
keep_debs
log=$root/home/$user/start.log
sed 's/^/  | /' "$log"
[ -f "$root/home/$user/started" ] && say "$(cat "$root/home/$user/started")"
[ "$status" = 0 ] || fail "'$command' did not keep the demo running for 10 s (took $took s; its output above)"

chroot "$root" dpkg-query -W -f='${Package}\n' | sort >"$work/after"
comm -13 "$work/before" "$work/after" >"$work/new"
count=$(wc -l <"$work/new")
installed_kb=$(chroot "$root" dpkg-query -W -f='${Installed-Size}\n' $(cat "$work/new") | awk '{ n += $1 } END { print n + 0 }')
download_bytes=$(chroot "$root" apt-cache show --no-all-versions $(cat "$work/new") 2>/dev/null |
                 awk '/^Size:/ { n += $2 } END { print n + 0 }')
download=$(awk -v b="$download_bytes" 'BEGIN { printf "%.0f MB to download", b / 1e6 }')
say "passed: '$command' ran the demo for 10 s after $took s in all"
say "installed $count packages ($download, $((installed_kb / 1024)) MB on disk):"
tr '\n' ' ' <"$work/new" | fold -s -w 100 | sed 's/^/  /'; echo

[ "$quick" != none ] || exit 0
if [ "$quick" = whole ]; then
  say "running scripts/test.sh --quick in the same root"
  quick_command='cd ~/sotra-monitor && scripts/test.sh --quick'
else
  # The tests that run the quick list's tools: sqlite3, mosquitto and its
  # clients, promtool, curl and jq, systemd-analyze, the desktop and
  # AppStream validators. Each skips where its tool is missing, so here a
  # skip fails. The disk-full test needs a user namespace, which a chroot
  # cannot make.
  labels='packaging|store|mqtt|prometheus|alerts'
  say "installing the quick tests' packages in the same root; building and running the tests labelled $labels"
  cat >"$root/home/$user/try-quick-slice.sh" <<EOF
#!/bin/bash
set -eo pipefail
cd ~/sotra-monitor
scripts/install-deps.sh --quick
cmake --preset default >/dev/null
cmake --build --preset default -j"\$(nproc)" --target store_tests store_crash_test mqtt_tests sotra-exporter
QT_QPA_PLATFORM=offscreen ctest --preset default -L '$labels' -E disk_full | tee ~/quick-slice.log
# ctest shows no output of a skipped test; its log has each one's reason.
if grep -E '[*]+(Skipped|Not Run)' ~/quick-slice.log >/dev/null; then
  grep -h -i 'skipped' build/default/Testing/Temporary/LastTest.log | sort -u | head -n 20
  exit 1
fi
EOF
  chmod 755 "$root/home/$user/try-quick-slice.sh"
  quick_command="/home/$user/try-quick-slice.sh"
fi
t0=$SECONDS
status=0
in_root timeout 3600 /bin/bash -c "$quick_command" || status=$?
keep_debs
say "the quick tests' part took $((SECONDS - t0)) s"
[ "$status" = 0 ] || fail "the quick tests' part failed in the fresh root (exit $status)"
say "passed"
exit 0
}
