// sotra-monitor-demo: the monitor window on a simulated sensor, for trying
// the program without the device.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include "application.h"
#include "demo/bench_report.h"
#include "demo/demo_options.h"
#include "demo/flaky_connection.h"
#include "demo/history_fill.h"
#include "demo/reading_drift.h"
#include "history_store.h"
#include "log_routing.h"
#include "login_start.h"
#include "main_form.h"
#include "program_entry.h"
#include "qt_arguments.h"
#include "run_main_form.h"
#include "simulated_backend.h"
#include "simulated_sensor.h"

namespace {

// Thresholds around the room's readings, so the LEVEL output switches as
// they drift: on from 25 °C, off again at 23 °C; on from 60 %, off at 55 %.
SensorState DemoStartState()
{
    SensorState state;
    state.Temp = 25;
    state.Hum = 50;
    state.Ton = 25;
    state.Toff = 23;
    state.Hon = 60;
    state.Hoff = 55;
    state.ActLevel = 1;
    return state;
}

// The demo's own history: a file in a temporary folder removed at exit, so
// it never writes into a user's history and each start begins afresh.
struct DemoStore {
    QTemporaryDir Folder{QDir::tempPath() + QStringLiteral("/sotra-monitor-demo-XXXXXX")};
    // The store's clock: while the past is filled it stands at the reading
    // being written; zero is the real time.
    std::atomic<std::int64_t> FillNow{0};
    std::unique_ptr<HistoryStore> Store;
    HistoryStoreOptions Options;

    // path: a file the user named, kept; empty: the demo's own.
    explicit DemoStore(const std::string& path = {})
    {
        Options.Path =
            !path.empty() ? path : QDir(Folder.path()).filePath(QStringLiteral("demo-history.sqlite3")).toStdString();
        // The filling clock runs through the past in seconds and is never
        // stepped: it is the store's elapsed clock too, so the past it fills
        // is thinned as it goes.
        const HistoryStore::Clock clock = [this] {
            const std::int64_t filling = FillNow.load();
            return filling != 0 ? filling : QDateTime::currentMSecsSinceEpoch();
        };
        Store = HistoryStore::Open(Options, clock, clock);
    }
};
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args = StartProgram(argc, argv);
    // Ours before Qt starts, so that --help needs no display; Qt reads its
    // own from argv.
    DemoOptions options;
    const SortedArguments sorted = SortOutQtArguments(ArgumentViews(args));
    std::string error = sorted.Error;
    if (!error.empty() || !ParseDemoOptions(sorted.Own, options, error)) {
        std::cerr << BadCommandLineText("sotra-monitor-demo", error);
        return kWindowBadCommandLine;
    }
    if (options.Help) {
        std::cout << DemoUsage();
        return 0;
    }
    if (options.Version) {
        std::cout << VersionLine("sotra-monitor-demo") << "\n";
        return 0;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("morvena"));
    QCoreApplication::setApplicationName(QStringLiteral("sotra-monitor-demo"));
    Application app(argc, argv);
    if (options.BenchReport)
        BenchReport::Print("start");
    // QT_LOGGING_RULES still has the last word over these rules.
    if (options.Verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("sotra.*.info=true"));
    InstallLogRouting();

    try {
        SimulatedBackend backend;
        auto sensor = std::make_shared<SimulatedSensor>();
        sensor->SetState(DemoStartState());
        std::unique_ptr<ReadingDrift> drift;
        if (!options.Steady)
            drift = std::make_unique<ReadingDrift>(sensor);
        std::unique_ptr<FlakyConnection> flaky;
        if (options.Flaky)
            flaky = std::make_unique<FlakyConnection>(backend, sensor);
        BenchReport report;
        std::unique_ptr<DemoStore> demoStore;
        if (options.HistoryMinutes > 0)
            demoStore = std::make_unique<DemoStore>();

        backend.Plug(sensor);
        if (options.BenchReport)
            BenchReport::Print("plugged");

        const int result = RunMainForm(
            app, backend,
            [&](TMainForm& form) {
            form.LoginStartAllowed = LoginStart::Allowed::RemoveOnly; // the entry is the monitor's
            if (options.BenchReport)
                report.Watch(form);
            if (demoStore)
                form.SetHistoryStore(demoStore->Store.get());
            if (options.HistoryMinutes > 0) {
                const auto started = std::chrono::steady_clock::now();
                FillDemoStore(*demoStore->Store, demoStore->FillNow, demoStore->Options.RawKeepMs, sensor->State(),
                    options.HistoryMinutes, options.Flaky, form.HistoryClock(), sensor->Info().Path);
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
                qCInfo(lcSotraApp).noquote()
                    << "Filled" << options.HistoryMinutes << "minutes of history into"
                    << QString::fromStdString(demoStore->Options.Path) << "in" << ms.count() << "ms";
                QTimer::singleShot(0, &form, [&form] { form.ShowHistory(); });
            } else if (!options.BenchStore && options.HistoryFile.empty()) {
                form.SetHistoryStore(nullptr, QStringLiteral("демонстрация хранит историю только с --history-minutes"));
            }
            if (options.QuitAfterMs) {
                QTimer::singleShot(*options.QuitAfterMs, &form, [&form, &options] {
                    if (options.BenchReport)
                        BenchReport::Print("closing");
                    form.close();
                });
            }
            },
            options.Tray,
            [&demoStore, &options](TMainForm& form) {
            // As the monitor does: opened once the window is up, since
            // opening starts the store's writer and SQLite.
            if (options.BenchStore || !options.HistoryFile.empty()) {
                demoStore = std::make_unique<DemoStore>(options.HistoryFile);
                form.SetHistoryStore(demoStore->Store.get());
            }
            });
        if (demoStore)
            demoStore->Store->Flush();
        if (options.BenchReport)
            BenchReport::Print("closed");
        return result;
    } catch (...) {
        app.ShowCurrentException();
        return 1;
    }
}
