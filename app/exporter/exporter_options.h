#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "metrics_server.h"
#include "mqtt_options.h"

// The port sotra-exporter listens on unless told otherwise, from the range
// Prometheus keeps for exporters (9100-9999).
inline constexpr std::uint16_t kExporterDefaultPort = 9873;

struct ExporterOptions {
    bool Help = false;
    bool Version = false;
    ListenAddress Listen{"127.0.0.1", kExporterDefaultPort, false};
    bool Web = true; // serve /metrics (--web.disable: MQTT alone)
    MqttOptions Mqtt; // publishing when Mqtt.Enabled()
    int Simulate = 0; // > 0: that many simulated sensors instead of real ones
    bool Verbose = false; // also the link's line for every command sent
};

inline constexpr int kExporterCannotListen = 1;
inline constexpr int kExporterBadCommandLine = 3;

// Parses the arguments after the program name, "--flag value" and
// "--flag=value" alike, and reads the MQTT credentials file if one is
// named; false with a one-line reason.
bool ParseExporterOptions(const std::vector<std::string_view>& args, ExporterOptions& options, std::string& error);
std::string_view ExporterUsage();
