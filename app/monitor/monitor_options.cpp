#include "monitor_options.h"

#include <CLI/CLI.hpp>

#include "command_line.h"

bool ParseMonitorOptions(const std::vector<std::string_view>& args, MonitorOptions& options, std::string& error)
{
    options = MonitorOptions{};
    CLI::App app("", "sotra-monitor");
    PrepareCommandLine(app);
    app.add_flag("-h,--help", options.Help);
    app.add_flag("--version", options.Version);
    app.add_flag("--tray", options.Tray);
    app.add_option("--history-file", options.HistoryFile)->type_name("PATH");
    if (!ParseCommandLine(app, args, error))
        return false;
    if (app.count("--history-file") > 0 && options.HistoryFile.empty()) {
        error = "--history-file takes a file name";
        return false;
    }
    return true;
}

std::string_view MonitorUsage()
{
    return R"(Usage: sotra-monitor [--history-file PATH] [--tray] [Qt options]
       sotra-monitor --help | --version

Shows the temperature and humidity of a Sotra Sens sensor on a USB port,
the state of its LEVEL output, and the settings it keeps, which can be
changed here. It follows the sensor being plugged in and pulled out.

Every reading shown is kept in a history file, read by the history window
after a restart: by default history.sqlite3 in the user's data folder
(~/.local/share/morvena/sotra-monitor on Linux, %LOCALAPPDATA%\morvena\
sotra-monitor on Windows).

Options:
  --history-file PATH   keep the history in this file instead
  --tray                start with the window hidden behind the tray icon (as
                        at login); without a tray on the desktop the window is
                        shown
  -h, --help            show this text
  --version             show the program's version

Qt's own options (-platform NAME, -style NAME, -reverse, ...) are passed
to Qt.

Diagnostics go to Qt's logging categories sotra.link, sotra.hid and
sotra.window: errors are shown by default, everything with
QT_LOGGING_RULES="sotra.*.info=true".

Exit status: 0 when the window is closed, 1 when it cannot start, 2 for a
bad command line.
)";
}
