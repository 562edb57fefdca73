#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metrics_server.h"

namespace CLI {
class App;
}

// The port sotra-exporter listens on unless told otherwise, from the range
// Prometheus keeps for exporters (9100-9999).
inline constexpr std::uint16_t kExporterDefaultPort = 9873;

// Where the exporter serves /metrics, or that it does not.
struct PrometheusOptions {
    ListenAddress Listen{"127.0.0.1", kExporterDefaultPort, false};
    bool Web = true; // serve /metrics (--web.disable: another side alone)
};

// The Prometheus side's own options on the exporter's command line:
// --web.listen-address (--listen) and --web.disable. Made before the
// command line is parsed, asked after.
class PrometheusCommandLine {
public:
    explicit PrometheusCommandLine(CLI::App& app);

    // What was given, checked; false with a one-line reason.
    bool Finish(PrometheusOptions& options, std::string& error) const;
    // The options' lines of --help.
    static std::string_view Usage();

private:
    CLI::App& app_;
    std::string listen_;
    bool disable_ = false;
};
