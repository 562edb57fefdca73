#include "exporter_options.h"

#include "fleet_session.h"

bool ParseExporterOptions(const std::vector<std::string_view>& args, ExporterOptions& options, std::string& error)
{
    options = ExporterOptions{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            continue;
        }
        if (arg == "--verbose" || arg == "-v") {
            options.Verbose = true;
            continue;
        }
        if (arg != "--listen" && arg != "--simulate") {
            error = "unknown argument '" + std::string(arg) + "'";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = std::string(arg) + " needs a value";
            return false;
        }
        const std::string value(args[++i]);
        if (arg == "--listen") {
            if (!ParseListenAddress(value, options.Listen)) {
                error = "--listen takes ADDRESS:PORT (such as 127.0.0.1:9873 or [::1]:9873), not '" + value + "'";
                return false;
            }
        } else {
            const bool digits =
                !value.empty() && value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
            const int count = digits ? std::stoi(value) : 0;
            if (count < 1 || count > FleetSession::kMaxSimulated) {
                error = "--simulate takes a number of sensors from 1 to " +
                    std::to_string(FleetSession::kMaxSimulated) + ", not '" + value + "'";
                return false;
            }
            options.Simulate = count;
        }
    }
    return true;
}

std::string_view ExporterUsage()
{
    return R"(Usage: sotra-exporter [--listen ADDRESS:PORT] [--simulate N] [--verbose] [--help]

Serves the readings of every Sotra Sens sensor on this machine to
Prometheus: GET /metrics in the text exposition format. It only reads the
sensors, one status request per second each; it never changes a setting.
Each sensor is labelled by the USB port it is plugged into.

Options:
  --listen ADDRESS:PORT   where to listen (default 127.0.0.1:9873; an IPv6
                          address goes in brackets: [::1]:9873). Listening
                          beyond this machine is a choice made here, never
                          the default.
  --simulate N            N simulated sensors (1 to 64) instead of real
                          ones, to try it without hardware
  -v, --verbose           also log every status request sent (one line a
                          second per sensor)
  -h, --help              show this text

Log lines go to stderr (the journal, under systemd): sensors held and
unplugged, and every error of the link and the HID layer.

Exit status: 0 after SIGINT or SIGTERM, 1 when it cannot listen, 3 for a bad
command line.
)";
}
