#!/usr/bin/env bash
# The demo on Windows' own platform plugin under Wine, compared pixel by
# pixel with the Linux demo, both on the X display in DISPLAY (one after the
# other, each with --steady so both show the same readings).
#
#   demo-screenshot.sh WINDOWS_DEMO.exe LINUX_DEMO OUT_DIR
#
# SOTRA_WINE_RUN is the command that runs a Windows program (the toolchain's
# emulator). Writes linux.png, windows.png and difference images to OUT_DIR.
#
# The seven-segment displays and the LEVEL lamp are painted by our own
# widgets and must match exactly. The captions differ by design: the form
# asks for Tahoma, which Wine ships and Linux has not (Liberation Sans stands
# in), and the group boxes and spin boxes are drawn by another style
# (windowsvista there, Fusion here); those figures are printed, not checked.
set -uo pipefail

windows_demo=$1 linux_demo=$2 out=$3
: "${SOTRA_WINE_RUN:?set SOTRA_WINE_RUN to the command that runs a Windows program}"
[ -n "${DISPLAY:-}" ] || { echo "needs an X display in DISPLAY (scripts/test-windows.sh starts Xvfb)"; exit 1; }
[ -x "$linux_demo" ] || { echo "no Linux demo at $linux_demo: build the default preset's sotra-monitor-demo"; exit 1; }
mkdir -p "$out"
rm -f "$out"/*.png

passed=0 failed=0
check() {  # check NAME COMMAND...
    local name=$1; shift
    if "$@"; then echo "ok: $name"; passed=$((passed + 1))
    else echo "FAILED: $name"; failed=$((failed + 1)); fi
}

source "$(dirname "${BASH_SOURCE[0]}")/x11-window.sh"
kBackgroundFuzz=5
declare -A caption=(
    [temperature caption]="24 13 82 13"
    [settings group]="167 8 210 216"
)

# Pixels that differ between two images (of one size) by more than FUZZ
# (a percentage of the colour range), optionally in a region; the difference
# image goes to $out/diff-<tag>.png.
differing() {  # differing A B TAG FUZZ [REGION]
    local a=$1 b=$2 tag=$3 fuzz=$4 geometry=${5:-}
    local args=()
    [ -n "$geometry" ] && args=(-crop "$(geometry_of "$geometry")" +repage)
    convert "$a" "${args[@]}" "$out/part-a.png" && convert "$b" "${args[@]}" "$out/part-b.png" &&
        compare -metric AE -fuzz "$fuzz%" "$out/part-a.png" "$out/part-b.png" "$out/diff-$tag.png" 2>&1 >/dev/null
    echo
    rm -f "$out/part-a.png" "$out/part-b.png"
}

# Starts a demo, saves its shot once it shows a reading, stops it at once
# (--quit-after bounds it should we fail).
shoot() {  # shoot NAME PNG COMMAND...
    local name=$1 png=$2; shift 2
    "$@" --steady --quit-after 60000 >"$out/$name.log" 2>&1 &
    local pid=$! status=0
    shoot_reading "$name" "$pid" "$png" || status=1
    stop_program "$pid"
    return "$status"
}

# Wine now and then fails a program's first CreateWindowEx ("Failed to create
# platform window"); that says nothing of ours, so the Wine shot gets a second try.
shoot_again_once() {  # shoot_again_once NAME PNG COMMAND...
    shoot "$@" && return 0
    echo "the window did not show; once more" >&2
    shoot "$@"
}

check "Linux demo shows a reading" shoot linux "$out/linux.png" env QT_QPA_PLATFORM=xcb "$linux_demo"
# shellcheck disable=SC2086  # SOTRA_WINE_RUN is a command line
check "Windows demo under Wine shows a reading" \
    shoot_again_once windows "$out/windows.png" env QT_QPA_PLATFORM=windows $SOTRA_WINE_RUN "$windows_demo"

if [ -f "$out/linux.png" ] && [ -f "$out/windows.png" ]; then
    for png in linux windows; do
        check "$png client area is 383 x 246" \
            test "$(identify -format '%wx%h' "$out/$png.png")" = 383x246
    done
    # The window's background differs a little (Fusion's 239 grey here,
    # Windows' button face there), and with it the segments' anti-aliased
    # edges: a 5 % tolerance absorbs that, while a segment or the lamp lit
    # elsewhere or in another colour differs by far more.
    for name in "${!region[@]}"; do
        exact=$(differing "$out/linux.png" "$out/windows.png" "${name// /-}-exact" 0 "${region[$name]}")
        n=$(differing "$out/linux.png" "$out/windows.png" "${name// /-}" "$kBackgroundFuzz" "${region[$name]}")
        echo "$name: $n pixels differ by more than $kBackgroundFuzz % ($exact differ at all)"
        check "$name the same on both" test "$n" = 0
    done
    for name in "${!caption[@]}"; do
        echo "$name: $(differing "$out/linux.png" "$out/windows.png" "${name// /-}" "$kBackgroundFuzz" "${caption[$name]}") pixels differ by more than $kBackgroundFuzz % (fonts and style)"
    done
    echo "whole window: $(differing "$out/linux.png" "$out/windows.png" window "$kBackgroundFuzz") of $((383 * 246)) pixels differ by more than $kBackgroundFuzz %"
fi

echo "screenshots in $out"
echo "demo-screenshot: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
