#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "prometheus_options.h"
#if SOTRA_EXPORTER_MQTT
#include "mqtt_options.h"
#endif

// The exporter's options: its own, then each side's, parsed by that side.
struct ExporterOptions {
    bool Help = false;
    bool Version = false;
    PrometheusOptions Prometheus;
#if SOTRA_EXPORTER_MQTT
    MqttOptions Mqtt; // publishing when Mqtt.Enabled()
#endif
    int Simulate = 0; // > 0: that many simulated sensors instead of real ones
    bool Verbose = false; // also the link's line for every command sent
};

// Whether this build publishes over MQTT: libmosquitto and OpenSSL were found.
inline constexpr bool kExporterHasMqtt = SOTRA_EXPORTER_MQTT != 0;

inline constexpr int kExporterCannotListen = 1;
inline constexpr int kExporterBadCommandLine = 3;

// Parses the arguments after the program name, "--flag value" and
// "--flag=value" alike, and reads the MQTT credentials file if one is
// named; false with a one-line reason. Where MQTT is not built in, any
// --mqtt.* option is refused.
bool ParseExporterOptions(const std::vector<std::string_view>& args, ExporterOptions& options, std::string& error);
std::string ExporterUsage();
