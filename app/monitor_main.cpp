// sotra-monitor: the window for a Sotra Sens sensor on a real USB port.

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QStandardPaths>

#include "application.h"
#include "hid_backend.h"
#include "history_store.h"
#include "log_routing.h"
#include "main_form.h"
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
    const SortedArguments sorted = SortOutQtArguments(ArgumentViews(args));
    std::string error = sorted.Error;
    if (!error.empty() || !ParseMonitorOptions(sorted.Own, options, error)) {
        std::cerr << BadCommandLineText("sotra-monitor", error);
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
    // The names make the data folder: morvena/sotra-monitor under the
    // platform's place for application data.
    QCoreApplication::setOrganizationName(QStringLiteral("morvena"));
    QCoreApplication::setApplicationName(QStringLiteral("sotra-monitor"));
    Application app(argc, argv);
    InstallLogRouting();
    try {
        const std::unique_ptr<HidBackend> backend = MakePlatformBackend();
        if (!backend)
            throw std::runtime_error("No HID support on this system");
        HistoryStoreOptions storeOptions;
        storeOptions.Path = options.HistoryFile.empty()
            ? (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/history.sqlite3"))
                  .toStdString()
            : options.HistoryFile;
        std::unique_ptr<HistoryStore> store;
        // Opened once the window is up: opening starts the store's writer
        // and SQLite, which the first frame need not wait for. The first
        // reading comes a tick later. A store that cannot be used says so
        // through its status, never stops the window.
        const int result = RunMainForm(app, *backend, {}, options.Tray, [&store, &storeOptions](TMainForm& form) {
            store = HistoryStore::Open(storeOptions);
            form.SetHistoryStore(store.get());
        });
        // The window is gone: write what is queued before the store closes.
        if (store)
            store->Flush();
        return result;
    } catch (...) {
        // A failed start-up is shown, then ends the program.
        app.ShowCurrentException();
        return 1;
    }
}
