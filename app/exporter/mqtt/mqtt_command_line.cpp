#include "mqtt_command_line.h"

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "mqtt_ca_file.h"

MqttCommandLine::MqttCommandLine(CLI::App& app) : app_(app)
{
    app.add_option("--mqtt.broker", broker_);
    app.add_option("--mqtt.ca-file", caFile_);
    app.add_option("--mqtt.credentials-file", credentials_);
    app.add_option("--mqtt.topic-prefix", given_.TopicPrefix);
    app.add_option("--mqtt.discovery-prefix", given_.DiscoveryPrefix);
    app.add_flag("--mqtt.no-discovery", noDiscovery_);
    app.add_option("--mqtt.interval", interval_);
    app.add_option("--mqtt.client-id", given_.ClientId);
}

bool MqttCommandLine::Finish(MqttOptions& options, std::string& error) const
{
    options = MqttOptions{};
    options.TopicPrefix = given_.TopicPrefix;
    options.DiscoveryPrefix = given_.DiscoveryPrefix;
    options.ClientId = given_.ClientId;
    const bool mqtt = app_.count("--mqtt.broker") > 0;
    for (const char* name : {"--mqtt.ca-file", "--mqtt.credentials-file", "--mqtt.topic-prefix",
             "--mqtt.discovery-prefix", "--mqtt.no-discovery", "--mqtt.interval", "--mqtt.client-id"}) {
        if (!mqtt && app_.count(name) > 0) {
            error = std::string(name) + " needs --mqtt.broker";
            return false;
        }
    }
    if (mqtt && !ParseBrokerUrl(broker_, options, error))
        return false;
    if (app_.count("--mqtt.ca-file") > 0) {
        if (!options.Tls) {
            error = "--mqtt.ca-file needs an mqtts:// broker";
            return false;
        }
        options.CaFile = caFile_;
    }
    if (app_.count("--mqtt.client-id") > 0 && !IsClientId(options.ClientId)) {
        error = "--mqtt.client-id takes 1 to " + std::to_string(kMaxClientIdBytes) +
            " letters, digits, '-', '_', '.' or ':'";
        return false;
    }
    if (!IsTopicPrefix(options.TopicPrefix)) {
        error =
            "--mqtt.topic-prefix takes topic levels joined by '/' with no wildcard, not '" + options.TopicPrefix + "'";
        return false;
    }
    if (!IsTopicPrefix(options.DiscoveryPrefix)) {
        error = "--mqtt.discovery-prefix takes topic levels joined by '/' with no wildcard, not '" +
            options.DiscoveryPrefix + "'";
        return false;
    }
    options.Discovery = !noDiscovery_;
    if (app_.count("--mqtt.interval") > 0) {
        long seconds = 0;
        if (!ParseWholeNumber(interval_, 1, MqttOptions::kMaxIntervalSeconds, seconds)) {
            error = "--mqtt.interval takes seconds from 1 to " + std::to_string(MqttOptions::kMaxIntervalSeconds) +
                ", not '" + interval_ + "'";
            return false;
        }
        options.IntervalSeconds = static_cast<int>(seconds);
    }
    return true;
}

bool MqttCommandLine::ReadFiles(MqttOptions& options, std::string& error) const
{
    if (!options.CaFile.empty() && !CheckMqttCaFile(options.CaFile, error))
        return false;
    if (app_.count("--mqtt.credentials-file") > 0 && !ReadMqttCredentials(credentials_, options, error))
        return false;
    return true;
}

std::string_view MqttCommandLine::Usage()
{
    return R"(MQTT options:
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
)";
}
