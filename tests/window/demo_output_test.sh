#!/bin/sh
# What the demo prints on stderr while it runs: errors only by default, the
# information messages too with --verbose or when QT_LOGGING_RULES asks.
#   demo_output_test.sh DEMO
demo="$1"
export QT_QPA_PLATFORM=offscreen
unset QT_LOGGING_RULES QT_MESSAGE_PATTERN
failed=0

"$demo" --help | grep -q -- '--verbose' || { echo "--help does not document --verbose"; failed=1; }

# WANT (quiet: no sotra line; info: sotra.link lines), then the command.
check() {
    want=$1; shift
    out=$("$@" --quit-after 200 2>&1)
    lines=$(printf '%s\n' "$out" | grep -c '^sotra\.')
    case $want in
        quiet) [ "$lines" -eq 0 ] || { echo "FAILED: $*: printed $lines sotra lines"; printf '%s\n' "$out"; failed=1; } ;;
        info) printf '%s\n' "$out" | grep -q '^sotra\.link: ' || { echo "FAILED: $*: no sotra.link line"; printf '%s\n' "$out"; failed=1; } ;;
    esac
    echo "$want: $*"
}
check quiet "$demo"
check info "$demo" --verbose
check info env QT_LOGGING_RULES='sotra.*.info=true' "$demo"
check quiet env QT_LOGGING_RULES='sotra.*.info=false' "$demo" --verbose
exit $failed
