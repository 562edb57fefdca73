#!/bin/sh
# Every program run with good and bad arguments: the exit status each one
# documents, --help on stdout, --version as one line "NAME VERSION". The
# window programs answer --help and --version with no display at all, and
# end with status 1 and a word on how to give one where they need it. A bad
# option is said with one line naming --help, not the whole help over it.
#   command_lines.sh PROGRAM...
failed=0
# XDG_SESSION_TYPE=wayland would have Qt look for a Wayland socket of its own.
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$@"; }

# expect STATUS PROGRAM ARGS...: runs it with no display and no input.
expect() {
    want=$1; shift
    no_display "$@" </dev/null >"$out" 2>"$err"
    got=$?
    if [ "$got" != "$want" ]; then
        echo "FAIL: $* -> status $got, not $want"; sed 's/^/  stderr: /' "$err" | head -5
        failed=1
    else
        echo "ok   $* -> $got"
    fi
}

out=$(mktemp); err=$(mktemp); help=$(mktemp)
trap 'rm -f "$out" "$err" "$help"' EXIT

for program in "$@"; do
    name=$(basename "$program")
    expect 0 "$program" --help
    grep -q '^Usage: ' "$out" || { echo "FAIL: $name --help prints no usage on stdout"; failed=1; }
    [ -s "$err" ] && { echo "FAIL: $name --help writes to stderr"; failed=1; }
    cp "$out" "$help"
    # Every option of the help's "Options:" list is in its usage lines.
    usage=$(sed -n '/^Usage: /,/^$/p' "$help")
    for option in $(sed -n '/^Options:/,/^$/p' "$help" | grep -oE '^  (-[a-zA-Z], )?--[a-z][a-z.-]*' |
                    grep -oE -- '--[a-z][a-z.-]*'); do
        printf '%s\n' "$usage" | grep -qwF -- "$option" ||
            { echo "FAIL: $name: $option is in the options but not in the usage lines"; failed=1; }
    done
    expect 0 "$program" --version
    grep -Eqx "$name [0-9]+\.[0-9]+\.[0-9]+" "$out" || { echo "FAIL: $name --version: $(cat "$out")"; failed=1; }
    case $name in
        sotra-probe) bad=3 ;;
        sotra-exporter) bad=3 ;;
        *) bad=2 ;;
    esac
    expect "$bad" "$program" --no-such-option
    grep -q 'no-such-option' "$err" || { echo "FAIL: $name does not name the unknown option"; failed=1; }
    # The reason, then one line naming --help, so the reason stays in view.
    if [ "$(wc -l < "$err")" -ne 2 ] || [ "$(sed -n 2p "$err")" != "Try '$name --help' for more information." ]; then
        echo "FAIL: $name: a bad option gives $(wc -l < "$err") lines on stderr, not the reason and a line naming --help"
        failed=1
    fi
    expect "$bad" "$program" stray-word

    case $name in
        sotra-probe)
            expect 0 "$program" --watch --interval=60 --format=jsonl --simulate --help
            expect 0 "$program" --watch --interval 60 --format jsonl --simulate --help
            expect 3 "$program" --watch --interval
            expect 3 "$program" --watch --interval=0
            expect 3 "$program" --interval=5
            ;;
        sotra-exporter)
            expect 0 "$program" --web.listen-address=127.0.0.1:9873 --simulate=8 --help
            expect 0 "$program" --web.listen-address :9873 --help
            expect 0 "$program" --web.listen-address=[::1]:9873 --help
            expect 0 "$program" --listen=[::1]:9873 --verbose --help
            expect 3 "$program" --web.listen-address
            expect 3 "$program" --web.listen-address=127.0.0.1:65536
            expect 3 "$program" --web.listen-address=localhost:9873
            expect 3 "$program" --web.listen-address=9873
            expect 3 "$program" --simulate=65
            if grep -q '^MQTT is not built in' "$help"; then
                # Built without libmosquitto: every --mqtt.* option refused, saying why.
                expect 3 "$program" --mqtt.broker=mqtt://broker.lan
                grep -q 'built without MQTT' "$err" || { echo "FAIL: --mqtt.broker refused without the reason"; failed=1; }
            else
                expect 0 "$program" --mqtt.broker=mqtts://[::1]:8883 --mqtt.interval=60 --web.disable --help
                expect 3 "$program" --mqtt.broker=mqtt://user:secret@broker.lan
                expect 3 "$program" --mqtt.broker=mqtt://broker.lan --mqtt.credentials-file=/nonexistent/mqtt
            fi
            # A TEST-NET address is on no interface of this machine.
            expect 1 "$program" --web.listen-address=192.0.2.1:9873 --simulate=1
            grep -q 'cannot listen on 192.0.2.1:9873: ' "$err" || { echo "FAIL: no reason for the failed listen"; failed=1; }
            # Journal priorities only where stderr is the journal: JOURNAL_STREAM
            # naming this very stderr, not another file (a variable inherited
            # from a service that started a shell) nor none (a terminal, a file).
            grep -q '^<[0-9]>' "$err" && { echo "FAIL: priorities before lines outside the journal"; failed=1; }
            expect 1 env "JOURNAL_STREAM=$(stat -c '%d:%i' "$out")" "$program" --web.listen-address=192.0.2.1:9873 --simulate=1
            grep -q '^<[0-9]>' "$err" && { echo "FAIL: priorities for another file's JOURNAL_STREAM"; failed=1; }
            expect 1 env "JOURNAL_STREAM=$(stat -c '%d:%i' "$err")" "$program" --web.listen-address=192.0.2.1:9873 --simulate=1
            grep -q '^<3>sotra-exporter: cannot listen on 192.0.2.1:9873: ' "$err" ||
                { echo "FAIL: no priority before the error in the journal"; sed 's/^/  stderr: /' "$err"; failed=1; }
            ;;
    esac

    case $name in
        sotra-monitor|sotra-monitor-demo)
            # Where it needs a display and has none: said in the window's
            # language with how to give one, status 1, never Qt's abort (134).
            # An X display nobody serves: one that has no socket here.
            x=97; while [ -e "/tmp/.X11-unix/X$x" ]; do x=$((x + 1)); done
            for how in "" "-platform nonexistent" "QT_QPA_PLATFORM=nonexistent" "DISPLAY=:$x"; do
                case $how in
                    -*) expect 1 timeout 20 "$program" $how ;;
                    ?*) expect 1 timeout 20 env "$how" "$program" ;;
                    *) expect 1 timeout 20 "$program" ;;
                esac
                if ! grep -q "^$name: нет дисплея, окну негде открыться: .*\.$" "$err" ||
                        ! grep -q -- '-platform offscreen' "$err" || grep -q 'Reinstalling' "$err"; then
                    echo "FAIL: $name ${how:-with no display} does not say in words that there is no display"
                    failed=1
                fi
            done
            # A Qt option that would swallow the next one as its value.
            expect 2 "$program" -platform --tray
            grep -q -- "-platform takes a value, not the option '--tray'" "$err" ||
                { echo "FAIL: $name -platform --tray: $(cat "$err")"; failed=1; }
            expect 2 "$program" --tray -platform
            ;;
    esac

    case $name in
        sotra-monitor-demo)
            expect 0 "$program" --history-minutes=60 --flaky --help
            expect 0 "$program" -platform offscreen -style=Fusion --help
            expect 2 "$program" --history-minutes
            expect 2 "$program" --history-minutes=525601
            expect 2 "$program" --platform=offscreen
            # One language per text: English throughout, never Qt's headings.
            no_display "$program" --help | grep -q '[А-Яа-я]' && { echo "FAIL: demo --help mixes languages"; failed=1; }
            LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 no_display "$program" --help | grep -q '^Options:' ||
                { echo "FAIL: demo --help in a Russian locale"; failed=1; }
            ;;
        sotra-monitor)
            expect 0 "$program" -platform offscreen --help
            expect 2 "$program" --flaky
            expect 2 "$program" --history-file
            ;;
    esac
done
exit $failed
