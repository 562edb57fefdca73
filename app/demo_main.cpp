// sotra-monitor-demo: the monitor window on a simulated sensor, for trying
// the program without the device.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QLoggingCategory>
#include <QTimer>

#include "application.h"
#include "demo/bench_report.h"
#include "demo/demo_options.h"
#include "demo/flaky_connection.h"
#include "demo/history_fill.h"
#include "demo/reading_drift.h"
#include "log_routing.h"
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
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args = StartProgram(argc, argv);
    // Ours before Qt starts, so that --help needs no display; Qt reads its
    // own from argv.
    DemoOptions options;
    std::string error;
    if (!ParseDemoOptions(SortOutQtArguments(ArgumentViews(args)).Own, options, error)) {
        std::cerr << "sotra-monitor-demo: " << error << "\n\n" << DemoUsage();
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

        backend.Plug(sensor);
        if (options.BenchReport)
            BenchReport::Print("plugged");

        const int result = RunMainForm(
            app, backend,
            [&](TMainForm& form) {
                if (options.BenchReport)
                    report.Watch(form);
                if (options.HistoryMinutes > 0) {
                    FillDemoHistory(form.History(), sensor->State(), options.HistoryMinutes, options.Flaky,
                        form.HistoryClock(), sensor->Info().Path);
                    QTimer::singleShot(0, &form, [&form] { form.ShowHistory(); });
                }
                if (options.QuitAfterMs) {
                    QTimer::singleShot(*options.QuitAfterMs, &form, [&form, &options] {
                        if (options.BenchReport)
                            BenchReport::Print("closing");
                        form.close();
                    });
                }
            },
            options.Tray);
        if (options.BenchReport)
            BenchReport::Print("closed");
        return result;
    } catch (...) {
        app.ShowCurrentException();
        return 1;
    }
}
