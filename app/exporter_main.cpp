// sotra-exporter: the sensors' readings for Prometheus.
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "exporter_options.h"
#include "fleet_feed.h"
#include "fleet_session.h"
#include "log.h"
#include "m_string.h"
#include "metrics_server.h"
#include "metrics_text.h"
#include "monitor_core.h"
#include "monitor_log.h"
#if SOTRA_EXPORTER_MQTT
#include "mqtt_publisher.h"
#endif
#include "program_entry.h"

#include <sys/stat.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_unplug = 0;
bool g_verbose = false; // set before the sink is installed
bool g_journal = false; // stderr is the journal: lines carry their priority

// systemd names the journal stream it gives a service as stderr in
// JOURNAL_STREAM ("device:inode"); only there do "<3>" and "<6>" mean a
// priority. On a terminal or in a file they are noise, and a program started
// from a service's shell inherits the variable with another stderr.
bool StderrIsTheJournal()
{
    const char* named = std::getenv("JOURNAL_STREAM");
    if (named == nullptr)
        return false;
    const auto number = [](std::string_view digits, unsigned long long& value) {
        const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return !digits.empty() && failure == std::errc{} && end == digits.data() + digits.size();
    };
    const std::string_view text(named);
    const std::size_t colon = text.find(':');
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (colon == std::string_view::npos || !number(text.substr(0, colon), device) ||
        !number(text.substr(colon + 1), inode))
        return false;
    struct stat status { };
    return ::fstat(2, &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

// The journal's priority before a line: error, information or detail.
const char* Priority(std::uint8_t level)
{
    if (!g_journal)
        return "";
    return level == kLogError ? "<3>" : (level == kLogDetail ? "<7>" : "<6>");
}

void RequestStop(int)
{
    g_stop = 1;
}

void RequestUnplug(int)
{
    g_unplug = 1;
}

// Log lines of the link and the HID layer, one per line on stderr.
void LogToStderr(const MString& message, std::uint8_t level, LogSource source)
{
    static std::mutex lock;
    const char* from = source == LogSource::Hid ? "hid" : (source == LogSource::Link ? "link" : "app");
    std::string text = message.ToUtf8();
    // Routine detail (the worker's line for each command sent, once a second
    // per sensor) reaches the journal only when asked.
    if (!g_verbose && level == kLogDetail)
        return;
    for (char& c : text) {
        if (c == '\r' || c == '\n')
            c = ' '; // one event, one line in the journal
    }
    std::lock_guard guard(lock);
    std::cerr << Priority(level) << from << ": " << text << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args = StartProgram(argc, argv);
    ExporterOptions options;
    std::string error;
    if (!ParseExporterOptions(ArgumentViews(args), options, error)) {
        std::cerr << BadCommandLineText("sotra-exporter", error);
        return kExporterBadCommandLine;
    }
    if (options.Help) {
        std::cout << ExporterUsage();
        return 0;
    }
    if (options.Version) {
        std::cout << VersionLine("sotra-exporter") << "\n";
        return 0;
    }
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGPIPE, SIG_IGN);
    g_verbose = options.Verbose;
    g_journal = StderrIsTheJournal();
    SetLogSink(LogToStderr);

    if (options.Simulate > 0)
        std::signal(SIGUSR1, RequestUnplug);

    int status = 0;
    {
        FleetSession session(options.Simulate);
        SensorFleet& fleet = session.Fleet();
        // Every reading through the monitor core; its history and alarms stay off for now.
        MonitorCore core({.KeepSession = false, .Alarms = false});
        MonitorLog coreLog;
        core.AddListener(&coreLog);
        FleetFeed feed(core);
        std::unique_ptr<MetricsServer> server;
        if (options.Prometheus.Web) {
            server =
                std::make_unique<MetricsServer>([&fleet] { return RenderMetrics(fleet.Snapshot(), SOTRA_VERSION); });
            if (!server->Start(options.Prometheus.Listen, error)) {
                std::cerr << Priority(kLogError) << "sotra-exporter: " << error << std::endl;
                status = kExporterCannotListen;
            } else {
                ListenAddress bound = options.Prometheus.Listen;
                bound.Port = server->Port();
                std::cerr << Priority(kLogInfo) << "sotra-exporter: listening on " << bound.Text()
                          << (options.Simulate > 0 ? " with simulated sensors" : "") << std::endl;
            }
        }
#if SOTRA_EXPORTER_MQTT
        std::unique_ptr<MqttPublisher> mqtt;
        if (status == 0 && options.Mqtt.Enabled()) {
            mqtt = std::make_unique<MqttPublisher>(
                options.Mqtt, options.Mqtt.ClientId.empty() ? MqttClientId() : options.Mqtt.ClientId, SOTRA_VERSION,
                [&fleet] { return fleet.Snapshot(); },
                [](bool failed, const std::string& text) {
                    std::cerr << Priority(failed ? kLogError : kLogInfo) << "sotra-exporter: " << text << std::endl;
                });
            if (!mqtt->Start(error)) {
                std::cerr << Priority(kLogError) << "sotra-exporter: " << error << std::endl;
                status = kExporterBadCommandLine;
            } else {
                std::cerr << Priority(kLogInfo) << "sotra-exporter: publishing to "
                          << (options.Mqtt.Tls ? "mqtts://" : "mqtt://") << options.Mqtt.Host << ":"
                          << options.Mqtt.Port << (options.Simulate > 0 ? " with simulated sensors" : "") << std::endl;
            }
        }
#else
        if (status == 0)
            std::cerr << Priority(kLogInfo) << "sotra-exporter: MQTT is off: not built in" << std::endl;
#endif
        if (status == 0) {
            session.Run([] { return g_stop != 0; },
                [&session, &feed, &fleet] {
                    if (g_unplug != 0) {
                        g_unplug = 0;
                        session.UnplugSimulated();
                    }
                    feed.Feed(fleet);
                });
        }
#if SOTRA_EXPORTER_MQTT
        mqtt.reset(); // says "offline" while the fleet still stands
#endif
        if (server)
            server->Stop();
    }
    SetLogSink(nullptr);
    return status;
}
