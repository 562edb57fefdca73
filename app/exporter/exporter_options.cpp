/*
 * Turns the exporter's arguments into ExporterOptions and builds its --help text. Parsing runs in
 * stages: --mqtt.* is refused early when MQTT is not compiled in, one CLI11 pass covers all
 * options, each side's Finish checks and converts its values, cross-option checks follow, and only
 * without --help or --version does the MQTT side read its files. Any failing stage sets error and
 * returns false, which can leave options partly filled. ExporterUsage joins fixed paragraphs with
 * each side's own Usage, choosing the wording by whether MQTT is built in.
 */
#include "exporter_options.h"

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "fleet_session.h"
#if SOTRA_EXPORTER_MQTT
#include "mqtt_command_line.h"
#endif

namespace {

#if !SOTRA_EXPORTER_MQTT
// An --mqtt.* option where there is no MQTT side to take it: named, so the
// user knows the build, not the option, is what is missing.
bool RefuseMqtt(const std::vector<std::string_view>& args, std::string& error)
{
    for (const std::string_view arg : args) {
        // Only the prefix is tested, so "--mqtt.broker x" and "--mqtt.broker=x" are both caught
        // before CLI11 could call them unknown. The name reported stops at "=": "--mqtt.broker=x"
        // gives "--mqtt.broker".
        if (arg.starts_with("--mqtt.")) {
            error = std::string(arg.substr(0, arg.find('='))) +
                ": this sotra-exporter is built without MQTT";
            return false;
        }
    }
    return true;
}
#endif

} // namespace

bool ParseExporterOptions(const std::vector<std::string_view>& args, ExporterOptions& options, std::string& error)
{
    // The reset comes first so that nothing from an earlier call survives, whichever stage fails.
    options = ExporterOptions{};
#if !SOTRA_EXPORTER_MQTT
    if (!RefuseMqtt(args, error))
        return false;
#endif
    // --simulate is taken as text and checked after the parse, so a bad value gets a message
    // naming the allowed range.
    std::string simulate;
    CLI::App app("", "sotra-exporter");
    PrepareCommandLine(app);
    app.add_flag("-h,--help", options.Help);
    app.add_flag("--version", options.Version);
    app.add_flag("-v,--verbose", options.Verbose);
    app.add_option("--simulate", simulate)->type_name("N");
    // The side objects are built on app before the single parse and asked to Finish after it, in
    // that order.
    const PrometheusCommandLine prometheus(app);
#if SOTRA_EXPORTER_MQTT
    const MqttCommandLine mqtt(app);
#endif
    if (!ParseCommandLine(app, args, error))
        return false;
#if SOTRA_EXPORTER_MQTT
    if (!mqtt.Finish(options.Mqtt, error))
        return false;
    // Enabled() decides whether MQTT counts as an output for the check below.
    const bool publishes = options.Mqtt.Enabled();
#else
    const bool publishes = false;
#endif
    if (!prometheus.Finish(options.Prometheus, error))
        return false;
    // With the web side off and nothing published there would be no output at all, so this pair is
    // refused. The message depends on the build.
    if (!options.Prometheus.Web && !publishes) {
        error = kExporterHasMqtt ? "--web.disable leaves nothing to do without --mqtt.broker"
                                 : "--web.disable leaves nothing to do: this sotra-exporter is built without MQTT";
        return false;
    }
    // count() separates an option that was given from one never given, so leaving out --simulate
    // keeps Simulate at 0. "--simulate 0" is refused as below 1, and "--simulate 8" sets it to 8.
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
#if SOTRA_EXPORTER_MQTT
    if (!mqtt.ReadFiles(options.Mqtt, error))
        return false;
#endif
    return true;
}

std::string ExporterUsage()
{
    std::string usage = kExporterHasMqtt
        ? R"(Usage: sotra-exporter [--web.listen-address [ADDRESS]:PORT | --web.disable]
                      [--mqtt.broker URL [MQTT OPTIONS]] [--simulate N] [--verbose]
       sotra-exporter --help | --version

Serves the readings of every Sotra Sens sensor on this machine to
Prometheus: GET /metrics in the text exposition format; and, when given a
broker, publishes them over MQTT with Home Assistant's discovery. It only
reads the sensors, one status request per second each; it never changes a
setting, and nothing that comes over MQTT reaches a sensor. Each sensor is
known by the USB port it is plugged into.
)"
        : R"(Usage: sotra-exporter [--web.listen-address [ADDRESS]:PORT | --web.disable]
                      [--simulate N] [--verbose]
       sotra-exporter --help | --version

Serves the readings of every Sotra Sens sensor on this machine to
Prometheus: GET /metrics in the text exposition format. It only reads the
sensors, one status request per second each; it never changes a setting.
Each sensor is known by the USB port it is plugged into.
)";
    usage += "\nOptions:\n";
    usage += PrometheusCommandLine::Usage();
    usage += R"(  --simulate N            N simulated sensors (1 to 64) instead of real
                          ones, to try it without hardware; SIGUSR1 then
                          pulls out the last one still plugged in
  -v, --verbose           also log every status request sent (one line a
                          second per sensor)
  -h, --help              show this text
  --version               show the program's version

)";
#if SOTRA_EXPORTER_MQTT
    // The MQTT side writes its own option text, so its options are listed only when it is compiled
    // in.
    usage += MqttCommandLine::Usage();
#else
    usage += R"(MQTT is not built in: this sotra-exporter was built without its MQTT
side (libmosquitto or OpenSSL missing, or switched off), and refuses every
--mqtt.* option.
)";
#endif
    usage += R"(
An option's value may follow it as the next argument or after "=":
--simulate 8 and --simulate=8 are the same.

Log lines go to stderr (the journal, under systemd): sensors held and
unplugged, and every error of the link and the HID layer.

)";
    // The statuses in this text match kExporterCannotListen (1) and kExporterBadCommandLine (3).
    usage += kExporterHasMqtt ? R"(Exit status: 0 after SIGINT or SIGTERM, 1 when it cannot listen, 3 for a bad
command line (a credentials or CA file that cannot be read or used
included). A broker that cannot be reached, refuses the credentials, stops
answering or keeps closing the session (another client with the same id) is
logged and tried again, with /metrics served all the while.
)"
                              : R"(Exit status: 0 after SIGINT or SIGTERM, 1 when it cannot listen, 3 for a bad
command line.
)";
    return usage;
}
