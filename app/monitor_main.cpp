// sotra-monitor: the window for a Sotra Sens sensor on a real USB port.

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "application.h"
#include "hid_backend.h"
#include "log_routing.h"
#include "monitor_options.h"
#include "platform_backend.h"
#include "program_entry.h"
#include "qt_arguments.h"
#include "run_main_form.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args = StartProgram(argc, argv);
    // Ours before Qt starts, so that --help needs no display; Qt reads its
    // own from argv.
    MonitorOptions options;
    std::string error;
    if (!ParseMonitorOptions(SortOutQtArguments(ArgumentViews(args)).Own, options, error)) {
        std::cerr << "sotra-monitor: " << error << "\n\n" << MonitorUsage();
        return kWindowBadCommandLine;
    }
    if (options.Help) {
        std::cout << MonitorUsage();
        return 0;
    }
    if (options.Version) {
        std::cout << VersionLine("sotra-monitor") << "\n";
        return 0;
    }
    Application app(argc, argv);
    InstallLogRouting();
    try {
        const std::unique_ptr<HidBackend> backend = MakePlatformBackend();
        if (!backend)
            throw std::runtime_error("No HID support on this system");
        return RunMainForm(app, *backend, {}, options.Tray);
    } catch (...) {
        // A failed start-up is shown, then ends the program.
        app.ShowCurrentException();
        return 1;
    }
}
