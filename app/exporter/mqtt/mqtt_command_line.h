#pragma once

#include <string>
#include <string_view>

#include "mqtt_options.h"

namespace CLI {
class App;
}

// The MQTT side's own options on the exporter's command line: --mqtt.*.
// Made before the command line is parsed, asked after: first Finish (the
// texts checked), then, once every other option is known good, ReadFiles
// (the CA and credentials files), so that a bad option is told before a
// file is touched.
class MqttCommandLine {
public:
    explicit MqttCommandLine(CLI::App& app);

    // What was given, checked; false with a one-line reason.
    bool Finish(MqttOptions& options, std::string& error) const;
    // Checks --mqtt.ca-file and reads --mqtt.credentials-file into options.
    bool ReadFiles(MqttOptions& options, std::string& error) const;
    // The "MQTT options:" part of --help.
    static std::string_view Usage();

private:
    CLI::App& app_;
    MqttOptions given_; // the prefixes and the client id, as written
    std::string broker_;
    std::string caFile_;
    std::string credentials_;
    std::string interval_;
    bool noDiscovery_ = false;
};
