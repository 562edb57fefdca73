#include "exporter_options.h"

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "fleet_session.h"

bool ParseExporterOptions(const std::vector<std::string_view>& args, ExporterOptions& options, std::string& error)
{
    options = ExporterOptions{};
    std::string listen;
    std::string simulate;
    CLI::App app("", "sotra-exporter");
    PrepareCommandLine(app);
    app.add_flag("-h,--help", options.Help);
    app.add_flag("--version", options.Version);
    app.add_flag("-v,--verbose", options.Verbose);
    // --web.listen-address is what Prometheus's exporters call it; --listen
    // is this program's older name for it.
    app.add_option("--web.listen-address,--listen", listen)->type_name("[ADDRESS]:PORT");
    app.add_option("--simulate", simulate)->type_name("N");
    if (!ParseCommandLine(app, args, error))
        return false;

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
    return true;
}

std::string_view ExporterUsage()
{
    return R"(Usage: sotra-exporter [--web.listen-address [ADDRESS]:PORT] [--simulate N] [--verbose]
       sotra-exporter --help | --version

Serves the readings of every Sotra Sens sensor on this machine to
Prometheus: GET /metrics in the text exposition format. It only reads the
sensors, one status request per second each; it never changes a setting.
Each sensor is labelled by the USB port it is plugged into.

Options:
  --web.listen-address [ADDRESS]:PORT
                          where to listen (default 127.0.0.1:9873, this
                          machine only). An IPv6 address goes in brackets:
                          [::1]:9873; without an address, :9873 listens on
                          every address of the machine, IPv4 and IPv6.
                          Listening beyond this machine is a choice made
                          here, never the default. --listen is the same.
  --simulate N            N simulated sensors (1 to 64) instead of real
                          ones, to try it without hardware
  -v, --verbose           also log every status request sent (one line a
                          second per sensor)
  -h, --help              show this text
  --version               show the program's version

An option's value may follow it as the next argument or after "=":
--simulate 8 and --simulate=8 are the same.

Log lines go to stderr (the journal, under systemd): sensors held and
unplugged, and every error of the link and the HID layer.

Exit status: 0 after SIGINT or SIGTERM, 1 when it cannot listen, 3 for a bad
command line.
)";
}
