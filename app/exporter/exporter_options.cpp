#include "exporter_options.h"

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "fleet_session.h"
#include "mqtt_ca_file.h"

bool ParseExporterOptions(const std::vector<std::string_view>& args, ExporterOptions& options, std::string& error)
{
    options = ExporterOptions{};
    std::string listen;
    std::string simulate;
    bool disableWeb = false;
    CLI::App app("", "sotra-exporter");
    PrepareCommandLine(app);
    app.add_flag("-h,--help", options.Help);
    app.add_flag("--version", options.Version);
    app.add_flag("-v,--verbose", options.Verbose);
    // --web.listen-address is what Prometheus's exporters call it; --listen
    // is this program's older name for it.
    app.add_option("--web.listen-address,--listen", listen)->type_name("[ADDRESS]:PORT");
    app.add_option("--simulate", simulate)->type_name("N");
    app.add_flag("--web.disable", disableWeb);
    std::string broker;
    std::string caFile;
    std::string credentials;
    std::string interval;
    bool noDiscovery = false;
    app.add_option("--mqtt.broker", broker);
    app.add_option("--mqtt.ca-file", caFile);
    app.add_option("--mqtt.credentials-file", credentials);
    app.add_option("--mqtt.topic-prefix", options.Mqtt.TopicPrefix);
    app.add_option("--mqtt.discovery-prefix", options.Mqtt.DiscoveryPrefix);
    app.add_flag("--mqtt.no-discovery", noDiscovery);
    app.add_option("--mqtt.interval", interval);
    app.add_option("--mqtt.client-id", options.Mqtt.ClientId);
    if (!ParseCommandLine(app, args, error))
        return false;
    const bool mqtt = app.count("--mqtt.broker") > 0;
    for (const char* name : {"--mqtt.ca-file", "--mqtt.credentials-file", "--mqtt.topic-prefix",
             "--mqtt.discovery-prefix", "--mqtt.no-discovery", "--mqtt.interval", "--mqtt.client-id"}) {
        if (!mqtt && app.count(name) > 0) {
            error = std::string(name) + " needs --mqtt.broker";
            return false;
        }
    }
    if (mqtt && !ParseBrokerUrl(broker, options.Mqtt, error))
        return false;
    if (app.count("--mqtt.ca-file") > 0) {
        if (!options.Mqtt.Tls) {
            error = "--mqtt.ca-file needs an mqtts:// broker";
            return false;
        }
        options.Mqtt.CaFile = caFile;
    }
    if (app.count("--mqtt.client-id") > 0 && !IsClientId(options.Mqtt.ClientId)) {
        error = "--mqtt.client-id takes 1 to " + std::to_string(kMaxClientIdBytes) +
            " letters, digits, '-', '_', '.' or ':'";
        return false;
    }
    if (!IsTopicPrefix(options.Mqtt.TopicPrefix)) {
        error = "--mqtt.topic-prefix takes topic levels joined by '/' with no wildcard, not '" +
            options.Mqtt.TopicPrefix + "'";
        return false;
    }
    if (!IsTopicPrefix(options.Mqtt.DiscoveryPrefix)) {
        error = "--mqtt.discovery-prefix takes topic levels joined by '/' with no wildcard, not '" +
            options.Mqtt.DiscoveryPrefix + "'";
        return false;
    }
    options.Mqtt.Discovery = !noDiscovery;
    if (app.count("--mqtt.interval") > 0) {
        long seconds = 0;
        if (!ParseWholeNumber(interval, 1, MqttOptions::kMaxIntervalSeconds, seconds)) {
            error = "--mqtt.interval takes seconds from 1 to " + std::to_string(MqttOptions::kMaxIntervalSeconds) +
                ", not '" + interval + "'";
            return false;
        }
        options.Mqtt.IntervalSeconds = static_cast<int>(seconds);
    }
    if (disableWeb) {
        if (!mqtt) {
            error = "--web.disable leaves nothing to do without --mqtt.broker";
            return false;
        }
        if (app.count("--web.listen-address") > 0) {
            error = "--web.disable and --web.listen-address contradict each other";
            return false;
        }
        options.Web = false;
    }

    if (app.count("--web.listen-address") > 0 && !ParseListenAddress(listen, options.Listen)) {
        error = "--web.listen-address takes [ADDRESS]:PORT (such as 127.0.0.1:9873, [::1]:9873 or :9873), not '" +
            listen + "'";
        return false;
    }
    if (app.count("--simulate") > 0) {
        long count = 0;
        if (!ParseWholeNumber(simulate, 1, FleetSession::kMaxSimulated, count)) {
            error = "--simulate takes a number of sensors from 1 to " + std::to_string(FleetSession::kMaxSimulated) +
                ", not '" + simulate + "'";
            return false;
        }
        options.Simulate = static_cast<int>(count);
    }
    // Last, so that a bad option is told before a file is touched; --help
    // and --version read nothing.
    if (options.Help || options.Version)
        return true;
    if (!options.Mqtt.CaFile.empty() && !CheckMqttCaFile(options.Mqtt.CaFile, error))
        return false;
    if (app.count("--mqtt.credentials-file") > 0 && !ReadMqttCredentials(credentials, options.Mqtt, error))
        return false;
    return true;
}

std::string_view ExporterUsage()
{
    return R"(Usage: sotra-exporter [--web.listen-address [ADDRESS]:PORT | --web.disable]
                      [--mqtt.broker URL [MQTT OPTIONS]] [--simulate N] [--verbose]
       sotra-exporter --help | --version

Serves the readings of every Sotra Sens sensor on this machine to
Prometheus: GET /metrics in the text exposition format; and, when given a
broker, publishes them over MQTT with Home Assistant's discovery. It only
reads the sensors, one status request per second each; it never changes a
setting, and nothing that comes over MQTT reaches a sensor. Each sensor is
known by the USB port it is plugged into.

Options:
  --web.listen-address [ADDRESS]:PORT
                          where to listen (default 127.0.0.1:9873, this
                          machine only). An IPv6 address goes in brackets:
                          [::1]:9873; without an address, :9873 listens on
                          every address of the machine, IPv4 and IPv6.
                          Listening beyond this machine is a choice made
                          here, never the default. --listen is the same.
  --web.disable           serve no /metrics: MQTT alone (needs --mqtt.broker)
  --simulate N            N simulated sensors (1 to 64) instead of real
                          ones, to try it without hardware; SIGUSR1 then
                          pulls out the last one still plugged in
  -v, --verbose           also log every status request sent (one line a
                          second per sensor)
  -h, --help              show this text
  --version               show the program's version

MQTT options:
  --mqtt.broker URL       publish to this broker: mqtt://HOST[:PORT] (port
                          1883 by default) or mqtts://HOST[:PORT] (TLS,
                          port 8883, the server checked against the
                          system's CA store). IPv6 in brackets:
                          mqtt://[::1]:1883. Never a user or password here.
  --mqtt.ca-file FILE     check an mqtts:// broker against the CA
                          certificates in FILE (PEM) instead; read at start,
                          and a file with no certificate, or one cut short,
                          is a bad command line
  --mqtt.credentials-file FILE
                          the broker's user name on the first line of FILE,
                          the password on the second (at most 4096 bytes);
                          FILE must not be readable by other users. Without
                          it: anonymous.
  --mqtt.topic-prefix PREFIX
                          topics begin with PREFIX (default sotra):
                          PREFIX/<sensor>/state, PREFIX/<sensor>/availability
                          and PREFIX/status (online, or offline as the last
                          will)
  --mqtt.discovery-prefix PREFIX
                          Home Assistant's discovery prefix (default
                          homeassistant)
  --mqtt.no-discovery     publish no Home Assistant configs
  --mqtt.interval SECONDS at most one state per sensor every SECONDS (1 to
                          3600, default 1)
  --mqtt.client-id ID     the client id: 1 to 64 letters, digits, '-', '_',
                          '.' or ':' (default sotra-exporter-<host>-<pid>,
                          the host name and the process id, so no two
                          exporters share one: the broker drops the older)
Every message is retained. Home Assistant's announcement (online on
<discovery prefix>/status) is answered with every config at most once in
5 s; that topic's retained message is never taken.

An option's value may follow it as the next argument or after "=":
--simulate 8 and --simulate=8 are the same.

Log lines go to stderr (the journal, under systemd): sensors held and
unplugged, and every error of the link and the HID layer.

Exit status: 0 after SIGINT or SIGTERM, 1 when it cannot listen, 3 for a bad
command line (a credentials or CA file that cannot be read or used
included). A broker that cannot be reached, refuses the credentials, stops
answering or keeps closing the session (another client with the same id) is
logged and tried again, with /metrics served all the while.
)";
}
