#include "demo_options.h"

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "time_units.h"

bool ParseDemoOptions(const std::vector<std::string_view>& args, DemoOptions& options, std::string& error)
{
    options = DemoOptions{};
    std::string historyMinutes;
    std::string quitAfter;
    CLI::App app("", "sotra-monitor-demo");
    PrepareCommandLine(app);
    app.add_flag("-h,--help", options.Help);
    app.add_flag("--version", options.Version);
    app.add_flag("--flaky", options.Flaky);
    app.add_flag("--verbose", options.Verbose);
    app.add_flag("--tray", options.Tray);
    app.add_option("--history-minutes", historyMinutes)->type_name("N");
    app.add_option("--history-file", options.HistoryFile)->type_name("PATH");
    app.add_flag("--bench-report", options.BenchReport);
    app.add_option("--quit-after", quitAfter)->type_name("MS");
    app.add_flag("--steady", options.Steady);
    app.add_flag("--bench-store", options.BenchStore);
    if (!ParseCommandLine(app, args, error))
        return false;

    long value = 0;
    if (app.count("--history-minutes") > 0) {
        if (!ParseWholeNumber(historyMinutes, 0, DemoOptions::kMaxHistoryMinutes, value)) {
            error = "--history-minutes takes minutes from 0 to 525600 (a year), not '" + historyMinutes + "'";
            return false;
        }
        options.HistoryMinutes = static_cast<int>(value);
    }
    if (app.count("--history-file") > 0) {
        if (options.HistoryFile.empty()) {
            error = "--history-file takes a file name";
            return false;
        }
        // Made-up readings never go into a file a user named.
        if (options.HistoryMinutes > 0) {
            error = "--history-minutes fills a file of the demo's own and cannot go with --history-file";
            return false;
        }
    }
    if (app.count("--quit-after") > 0) {
        if (!ParseWholeNumber(quitAfter, 0, static_cast<long>(kMsPerDay), value)) {
            error = "--quit-after takes milliseconds up to a day, not '" + quitAfter + "'";
            return false;
        }
        options.QuitAfterMs = static_cast<int>(value);
    }
    return true;
}

std::string_view DemoUsage()
{
    return R"(Usage: sotra-monitor-demo [--flaky] [--history-minutes N | --history-file PATH] [--verbose] [--tray]
                          [Qt options]
       sotra-monitor-demo --help | --version

Sotra Monitor on a simulated Sotra Sens sensor: readings drift slowly, the
LEVEL output follows the thresholds set in the window, and the settings
stick in the simulated device.

Options:
  --flaky                unplug the sensor now and then (5 s in every 30 s)
                         and let transfers fail
  --history-minutes N    start with N minutes (0 to 525600, a year) of
                         made-up history, kept in a file of the demo's own
                         that is removed at exit, and open the chart;
                         without it (or --history-file) the demo keeps
                         no history on disk
  --history-file PATH    keep the simulated sensor's readings in this
                         history file, as sotra-monitor does; the file
                         stays after the demo ends
  --verbose              also show the link's information messages
                         (sotra.*.info)
  --tray                 start with the window hidden behind the tray icon;
                         without a tray on the desktop the window is shown
  -h, --help             show this text
  --version              show the program's version

An option's value may follow it as the next argument or after "=":
--history-minutes 60 and --history-minutes=60 are the same.

Qt's own options (-platform NAME, -style NAME, -reverse, ...) are passed
to Qt.

Errors go to stderr; --verbose adds the information messages.
QT_LOGGING_RULES (categories sotra.*) overrides both.

Exit status: 0 when the window is closed, 1 when it cannot start, 2 for a
bad command line.
)";
}
