#!/bin/bash
# sotra-exporter against Debian's mosquitto broker on loopback (a free port,
# a config of its own): Home Assistant's discovery configs and the state
# messages of simulated sensors, all retained; a sensor pulled out going
# offline; Home Assistant's birth answered; the connection made again after
# the broker restarts; the last will on SIGKILL; then a broker with a
# password file: the right credentials, the wrong ones and a wrong port, each
# one clear log line, with /metrics served all the while.
#   mqtt_broker.sh EXPORTER anonymous|password|tls|limits
# runs one part: an anonymous broker, the password file, a TLS listener
# with a CA of the test's own, or what others on the broker may do to the
# exporter (a 100 MB retained message where it listens, two exporters on
# one machine) (each a test of its own, to keep them short).
# The exporter runs in a comma locale and a zone away from UTC where the
# system has them. Exits 77 when mosquitto, its clients or jq are missing.
set -uo pipefail
exporter=$1
part=${2:-anonymous}
# Debian keeps the broker in /usr/sbin, which an ordinary user's PATH lacks.
PATH=$PATH:/usr/sbin
for tool in mosquitto mosquitto_sub mosquitto_pub mosquitto_passwd jq curl openssl; do
    command -v "$tool" >/dev/null || { echo "$tool not installed; skipped"; exit 77; }
done

work=$(mktemp -d)
broker_pid=
exporter_pid=
cleanup() {
    [ -n "$exporter_pid" ] && kill -KILL "$exporter_pid" 2>/dev/null && wait "$exporter_pid" 2>/dev/null
    [ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null && wait "$broker_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; tail -20 "$f"; done; exit 1; }
ok() { echo "ok   $*"; }

. "$(dirname "$0")/../support/free_port.sh"
port=$(free_port) || fail "no free port"

# start_broker [PASSWORD_FILE]: mosquitto on 127.0.0.1:$port, in the
# foreground of its own process; returns once it accepts connections. With
# tls_dir set, a TLS listener with the certificates in it.
tls_dir=
start_broker() {
    {
        echo "listener $port 127.0.0.1"
        if [ -n "$tls_dir" ]; then
            echo "cafile $tls_dir/ca.crt"; echo "certfile $tls_dir/server.crt"; echo "keyfile $tls_dir/server.key"
        fi
        echo "persistence false"
        echo "user $(id -un)" # as root it would switch to a user who cannot read $work
        if [ -n "${1:-}" ]; then echo "allow_anonymous false"; echo "password_file $1"; else echo "allow_anonymous true"; fi
    } > "$work/mosquitto.conf"
    mosquitto -c "$work/mosquitto.conf" >> "$work/broker.log" 2>&1 &
    broker_pid=$!
    for _ in $(seq 50); do
        kill -0 "$broker_pid" 2>/dev/null || fail "mosquitto ended as it started"
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
        sleep 0.1
    done
    fail "mosquitto did not start"
}
# wait_lines FILE N: until FILE has N lines (a subscriber's retained message
# arrived, so its subscription is in place), at most 8 s.
wait_lines() {
    for _ in $(seq 80); do
        [ "$(wc -l < "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    fail "no $2 lines in $1"
}
stop_broker() { kill "$broker_pid"; wait "$broker_pid" 2>/dev/null; broker_pid=; }

# sub ARGS...: mosquitto_sub on the test's broker, at most 8 s.
sub() { mosquitto_sub -h 127.0.0.1 -p "$port" -W 8 "$@"; }

locale_env=(env TZ=Asia/Vladivostok)
locale -a 2>/dev/null | grep -qix 'de_DE.utf8' && locale_env+=(LC_ALL=de_DE.UTF-8)

# --- an anonymous broker, two simulated sensors, MQTT alone
if [ "$part" = anonymous ]; then
start_broker
"${locale_env[@]}" "$exporter" --simulate 2 --web.disable --mqtt.broker "mqtt://127.0.0.1:$port" \
    2> "$work/exporter.log" &
exporter_pid=$!
sub -t sotra/sim-2/state -C 1 > /dev/null || fail "no state of sim-2 within 8 s"
# Every message is retained: a subscriber coming now gets them all at once,
# each with the retained flag: per sensor 10 configs, state and availability,
# and the daemon's status.
sub -t '#' -C 25 -F '%r %t %p' > "$work/retained.txt" || fail "not 25 retained messages"
awk '$1 != 1 { exit 1 }' "$work/retained.txt" || fail "a message without the retained flag: $(grep -v '^1 ' "$work/retained.txt")"
ok "25 retained messages"
payload() { sed -n "s|^1 $1 ||p" "$work/retained.txt"; }

[ "$(payload sotra/status)" = online ] || fail "sotra/status is not online"
[ "$(payload sotra/sim-1/availability)" = online ] || fail "sim-1 is not online"
version=$("$exporter" --version | cut -d' ' -f2)
config() { payload "homeassistant/$1/sotra_sim-1/$2/config"; }
check() {  # check JQ_FILTER JSON WHAT: the filter must give true
    jq -e "$1" <<< "$2" > /dev/null || fail "$3: $2"
}
device='.device.identifiers == ["sotra_sim-1"] and .device.manufacturer == "morvena" and
        .device.model == "Sotra Sens" and .device.sw_version == "'"$version"'"'
avail='.availability == [{"topic":"sotra/status"},{"topic":"sotra/sim-1/availability"}] and
       .availability_mode == "all" and .state_topic == "sotra/sim-1/state"'
check "$device and $avail and .device_class == \"temperature\" and .unit_of_measurement == \"°C\" and
       .state_class == \"measurement\" and .value_template == \"{{ value_json.temperature_c }}\" and
       .unique_id == \"sotra_sim-1_temperature_c\" and (has(\"entity_category\") | not)" \
      "$(config sensor temperature_c)" "temperature config"
check "$device and $avail and .device_class == \"humidity\" and .unit_of_measurement == \"%\" and
       .state_class == \"measurement\"" "$(config sensor humidity_pct)" "humidity config"
check "$device and $avail and (.device_class == \"running\" or .device_class == \"power\") and
       .payload_on == \"1\" and .payload_off == \"0\"" "$(config binary_sensor level_out)" "LEVEL output config"
for setting in toffs_c disptime_s ton_c toff_c hon_pct hoff_pct active_high; do
    check "$device and $avail and .entity_category == \"diagnostic\" and
           .value_template == \"{{ value_json.$setting }}\"" "$(config sensor $setting)" "$setting config"
done
ok "discovery configs: one device, its 3 entities and 7 diagnostic settings"
for i in 1 2; do
    check "(keys | length) == 12 and .sensor == \"sim-$i\" and .temperature_c == $((20 + i)) and
           .humidity_pct == $((40 + i)) and .level_out == 0 and .disptime_s == 5 and .active_high == 1 and
           (.time_utc | test(\"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[.][0-9]{3}Z$\"))" \
          "$(payload sotra/sim-$i/state)" "state of sim-$i"
done
ok "states of sim-1 and sim-2 (numbers unchanged by ${locale_env[*]})"

# At most one state a second per sensor: four in a row, a second apart.
sub -t sotra/sim-1/state -R -C 3 -F '%U' > "$work/times.txt" || fail "no 3 states of sim-1"
awk 'NR > 1 && $1 - last < 0.9 { exit 1 } { last = $1 }' "$work/times.txt" ||
    fail "states closer than a second: $(tr '\n' ' ' < "$work/times.txt")"
ok "states a second apart: $(tr '\n' ' ' < "$work/times.txt")"

# Home Assistant's birth: the configs come again.
sub -t homeassistant/sensor/sotra_sim-1/temperature_c/config -C 2 > "$work/birth.txt" &
birth_sub=$!
wait_lines "$work/birth.txt" 1
mosquitto_pub -h 127.0.0.1 -p "$port" -t homeassistant/status -m online
wait "$birth_sub" || fail "no config again after homeassistant/status online"
ok "the birth message answered with the configs"

# A sensor pulled out: its availability goes offline, the other stays.
sub -t sotra/sim-2/availability -C 2 > "$work/unplug.txt" &
unplug_sub=$!
wait_lines "$work/unplug.txt" 1
kill -USR1 "$exporter_pid"
wait "$unplug_sub" || fail "no second availability message for sim-2"
[ "$(tr '\n' ' ' < "$work/unplug.txt")" = "online offline " ] || fail "sim-2: $(cat "$work/unplug.txt")"
ok "sim-2 pulled out: availability offline"

# The broker restarts (keeping nothing): the exporter connects again and
# sends every retained message anew.
stop_broker
start_broker
sub -t sotra/sim-1/state -C 1 > /dev/null || fail "no state after the broker restarted"
grep -q 'connection to 127.0.0.1:'"$port"' lost' "$work/exporter.log" || fail "no log line for the lost connection"
[ "$(sub -t sotra/status -C 1)" = online ] || fail "sotra/status not online after the restart"
ok "connected again after the broker restarted"

# Killed without a word: the broker publishes the last will.
sub -t sotra/status -C 2 > "$work/will.txt" &
will_sub=$!
wait_lines "$work/will.txt" 1
kill -KILL "$exporter_pid"; wait "$exporter_pid" 2>/dev/null; exporter_pid=
wait "$will_sub" || fail "no last will after SIGKILL"
[ "$(tr '\n' ' ' < "$work/will.txt")" = "online offline " ] || fail "status: $(cat "$work/will.txt")"
[ "$(sub -t sotra/status -C 1)" = offline ] || fail "the will is not retained"
ok "last will 'offline' on SIGKILL, retained"
stop_broker
exit 0
fi

if [ "$part" = limits ]; then
start_broker
# A 100 MB message retained on Home Assistant's status topic: the exporter
# is not made to take it (its peak memory stays that of the same exporter with
# nothing retained, in this build: a sanitizer's own cost is in both) and
# still answers Home Assistant's birth.
# peak_with_birth LOG: the peak memory (kB, into $peak) of an exporter that
# published its state and answered a birth.
peak_with_birth() {
    "${locale_env[@]}" "$exporter" --simulate 1 --web.disable --mqtt.broker "mqtt://127.0.0.1:$port" 2> "$work/$1" &
    exporter_pid=$!
    sub -t sotra/sim-1/state -C 1 > /dev/null || fail "no state ($1)"
    sub -t homeassistant/sensor/sotra_sim-1/temperature_c/config -C 2 > "$work/birth.txt" &
    birth_sub=$!
    wait_lines "$work/birth.txt" 1
    mosquitto_pub -h 127.0.0.1 -p "$port" -t homeassistant/status -m online
    wait "$birth_sub" || fail "no config again after homeassistant/status online ($1)"
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$exporter_pid/status")
    kill "$exporter_pid"; wait "$exporter_pid" 2>/dev/null; exporter_pid=
    rm -f "$work/birth.txt"
}
peak_with_birth small.log; anchor_kb=$peak
head -c 100000000 /dev/zero | tr '\0' 'x' > "$work/big"
mosquitto_pub -h 127.0.0.1 -p "$port" -r -t homeassistant/status -f "$work/big" || fail "could not retain 100 MB"
rm -f "$work/big"
peak_with_birth big.log; peak_kb=$peak
[ "$peak_kb" -lt $((anchor_kb + 20000)) ] ||
    fail "peak memory ${peak_kb} kB with 100 MB retained on homeassistant/status, ${anchor_kb} kB without"
ok "100 MB retained on homeassistant/status: not taken (peak ${peak_kb} kB, ${anchor_kb} kB with nothing retained), the birth still answered"
mosquitto_pub -h 127.0.0.1 -p "$port" -r -t homeassistant/status -n || fail "could not clear the retained message"

# Two exporters on one machine with the ids they choose: neither knocks
# the other off.
"$exporter" --simulate 1 --web.disable --mqtt.broker "mqtt://127.0.0.1:$port" --mqtt.topic-prefix one \
    2> "$work/one.log" &
one_pid=$!
"$exporter" --simulate 1 --web.disable --mqtt.broker "mqtt://127.0.0.1:$port" --mqtt.topic-prefix two \
    2> "$work/two.log" &
two_pid=$!
sub -t one/sim-1/state -C 1 > /dev/null || fail "no state of the first exporter"
sub -t two/sim-1/state -C 1 > /dev/null || fail "no state of the second exporter"
sleep 3 # a knock-off comes within a second of the other's connecting
kill "$one_pid" "$two_pid"; wait "$one_pid" "$two_pid" 2>/dev/null
for log in one two; do
    [ "$(grep -c 'MQTT: connected' "$work/$log.log")" = 1 ] || fail "exporter $log connected more than once"
    ! grep -q 'lost\|closed the session' "$work/$log.log" || fail "exporter $log was knocked off"
done
id_one=$(sed -n 's/.*MQTT: connected to .* as //p' "$work/one.log")
id_two=$(sed -n 's/.*MQTT: connected to .* as //p' "$work/two.log")
[ "$id_one" != "$id_two" ] || fail "both exporters used the client id $id_one"
ok "two exporters, ids $id_one and $id_two: each connected once"

# The same id given to both: the log names the cause.
"$exporter" --simulate 1 --web.disable --mqtt.broker "mqtt://127.0.0.1:$port" --mqtt.client-id cellar \
    2> "$work/same-one.log" &
one_pid=$!
"$exporter" --simulate 1 --web.disable --mqtt.broker "mqtt://127.0.0.1:$port" --mqtt.client-id cellar \
    2> "$work/same-two.log" &
two_pid=$!
for _ in $(seq 100); do
    grep -q 'same client id' "$work/same-one.log" "$work/same-two.log" && break
    sleep 0.1
done
kill "$one_pid" "$two_pid"; wait "$one_pid" "$two_pid" 2>/dev/null
grep -h 'same client id' "$work/same-one.log" "$work/same-two.log" | head -1 | grep "client id 'cellar'" ||
    fail "the shared client id is not named: $(cat "$work/same-one.log" "$work/same-two.log")"
ok "two exporters given one --mqtt.client-id: the cause named"
stop_broker
exit 0
fi

# run_exporter LOG ARGS...: the exporter on simulated sensors with /metrics
# on a port of its own; sets metrics_port.
run_exporter() {
    local log=$1; shift
    "$exporter" --simulate 1 --listen 127.0.0.1:0 "$@" 2> "$work/$log" &
    exporter_pid=$!
    metrics_port=
    for _ in $(seq 50); do
        metrics_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/$log")
        [ -n "$metrics_port" ] && return 0
        sleep 0.1
    done
    fail "the exporter did not listen"
}
metrics_served() {
    for _ in $(seq 30); do
        curl -sf "http://127.0.0.1:$metrics_port/metrics" | grep -q '^sotra_temperature_celsius{sensor="sim-1"} 21$' &&
            return 0
        sleep 0.1
    done
    return 1
}
stop_exporter() { kill "$exporter_pid"; wait "$exporter_pid" 2>/dev/null; exporter_pid=; }
sub_as() { mosquitto_sub -h 127.0.0.1 -p "$port" -u sotra -P 'pa ss:word' -W 8 "$@"; }


if [ "$part" = tls ]; then
# --- TLS: a CA of the test's own signs the broker's certificate for 127.0.0.1
tls_dir=$work/tls
mkdir -p "$tls_dir"
(
    cd "$tls_dir" &&
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=sotra-test-ca \
        -keyout ca.key -out ca.crt &&
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 \
        -keyout server.key -out server.csr &&
    printf 'subjectAltName=IP:127.0.0.1\n' > san.ext &&
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext \
        -out server.crt
) > "$work/openssl.log" 2>&1 || fail "openssl could not make the certificates"
start_broker
run_exporter tls.log --mqtt.broker "mqtts://127.0.0.1:$port" --mqtt.ca-file "$tls_dir/ca.crt"
mosquitto_sub -h 127.0.0.1 -p "$port" --cafile "$tls_dir/ca.crt" -W 8 -t sotra/sim-1/state -C 1 > /dev/null ||
    fail "no state over TLS"
stop_exporter
ok "mqtts:// with --mqtt.ca-file: states published"

# A CA file TLS could not use is refused at start, status 3, not tried
# again for ever: empty, not PEM, a key, a folder, a certificate cut short.
: > "$tls_dir/empty.pem"
printf 'not a certificate\n' > "$tls_dir/garbage.pem"
head -c 300 "$tls_dir/ca.crt" > "$tls_dir/cut.pem"
for bad in empty.pem garbage.pem ca.key cut.pem .; do
    status=0
    timeout 5 "$exporter" --simulate 1 --web.disable --mqtt.broker "mqtts://127.0.0.1:$port" \
        --mqtt.ca-file "$tls_dir/$bad" 2> "$work/bad-ca.log" || status=$?
    [ "$status" = 3 ] || fail "--mqtt.ca-file $bad: status $status, not 3: $(cat "$work/bad-ca.log")"
    grep -q -- "--mqtt.ca-file: '$tls_dir/$bad'" "$work/bad-ca.log" ||
        fail "--mqtt.ca-file $bad: the file is not named: $(cat "$work/bad-ca.log")"
done
ok "CA files TLS cannot use (empty, garbage, a key, cut, a folder): status 3 at start"

# The system's CA store does not know the test's CA: the handshake fails.
run_exporter untrusted.log --mqtt.broker "mqtts://127.0.0.1:$port"
metrics_served || fail "no /metrics while TLS fails"
for _ in $(seq 30); do grep -q "MQTT:" "$work/untrusted.log" && break; sleep 0.1; done
sleep 1.5 # time for a second attempt, which must not add a line
stop_exporter
[ "$(grep -c "MQTT:" "$work/untrusted.log")" = 1 ] || fail "not one line for the TLS error: $(cat "$work/untrusted.log")"
grep 'MQTT:' "$work/untrusted.log"
ok "a broker the system's CA store does not vouch for: one log line, /metrics served"
exit 0
fi

# --- a broker with a password file
mosquitto_passwd -c -b "$work/passwd" sotra 'pa ss:word' 2>> "$work/broker.log" || fail "mosquitto_passwd failed"
start_broker "$work/passwd"
printf 'sotra\npa ss:word\n' > "$work/good.cred"
printf 'sotra\nwrong\n' > "$work/bad.cred"
chmod 600 "$work/good.cred" "$work/bad.cred"
run_exporter good.log --mqtt.broker "mqtt://127.0.0.1:$port" --mqtt.credentials-file "$work/good.cred"
sub_as -t sotra/sim-1/state -C 1 > /dev/null || fail "no state with the right credentials"
stop_exporter
ok "the right credentials: states published"

run_exporter bad.log --mqtt.broker "mqtt://127.0.0.1:$port" --mqtt.credentials-file "$work/bad.cred"
metrics_served || fail "no /metrics while the broker refuses the credentials"
for _ in $(seq 30); do grep -q 'refused the connection' "$work/bad.log" && break; sleep 0.1; done
sleep 1.5 # time for a second attempt, which must not add a line
stop_exporter
[ "$(grep -c 'refused the connection' "$work/bad.log")" = 1 ] || fail "not one line for the refused credentials"
grep 'refused' "$work/bad.log"
ok "wrong credentials: one log line, /metrics served"

closed=$(free_port) || fail "no free port"
run_exporter closed.log --mqtt.broker "mqtt://127.0.0.1:$closed"
metrics_served || fail "no /metrics while the broker is away"
for _ in $(seq 30); do grep -q "cannot connect\|lost" "$work/closed.log" && break; sleep 0.1; done
sleep 1.5
stop_exporter
[ "$(grep -c "MQTT:" "$work/closed.log")" = 1 ] || fail "not one line for the broker away: $(cat "$work/closed.log")"
grep 'MQTT:' "$work/closed.log"
ok "no broker on the port: one log line, /metrics served"
