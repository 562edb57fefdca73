/*
 * Registers the exporter's two web options on a CLI11 app before parsing, then turns what was
 * parsed into PrometheusOptions. Finish starts from the defaults. It refuses --web.disable
 * together with a listen address, and any listen text that ParseListenAddress cannot read.
 */
#include "prometheus_options.h"

#include <CLI/CLI.hpp>

PrometheusCommandLine::PrometheusCommandLine(CLI::App& app) : app_(app)
{
    // --web.listen-address is what Prometheus's exporters call it; --listen
    // is this program's older name for it.
    app.add_option("--web.listen-address,--listen", listen_)->type_name("[ADDRESS]:PORT");
    app.add_flag("--web.disable", disable_);
}

bool PrometheusCommandLine::Finish(PrometheusOptions& options, std::string& error) const
{
    options = PrometheusOptions{};
    // The count covers the option under either of its names, so a value given as --listen counts
    // here too.
    const bool listen = app_.count("--web.listen-address") > 0;
    if (disable_) {
        if (listen) {
            error = "--web.disable and --web.listen-address contradict each other";
            return false;
        }
        options.Web = false;
    }
    if (listen && !ParseListenAddress(listen_, options.Listen)) {
        error = "--web.listen-address takes [ADDRESS]:PORT (such as 127.0.0.1:9873, [::1]:9873 or :9873), not '" +
            listen_ + "'";
        return false;
    }
    return true;
}

std::string_view PrometheusCommandLine::Usage()
{
    return R"(  --web.listen-address [ADDRESS]:PORT
                          where to listen (default 127.0.0.1:9873, this
                          machine only). An IPv6 address goes in brackets:
                          [::1]:9873; without an address, :9873 listens on
                          every address of the machine, IPv4 and IPv6.
                          Listening beyond this machine is a choice made
                          here, never the default. --listen is the same.
  --web.disable           serve no /metrics: MQTT alone (needs --mqtt.broker)
)";
}
