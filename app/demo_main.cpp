// sotra-monitor-demo: the monitor window on a simulated sensor, for trying
// the program without the device.

#include <memory>
#include <optional>

#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QTimer>

#include "application.h"
#include "demo/bench_report.h"
#include "demo/flaky_connection.h"
#include "demo/history_fill.h"
#include "demo/reading_drift.h"
#include "log_routing.h"
#include "m_string.h"
#include "main_form.h"
#include "run_main_form.h"
#include "simulated_backend.h"
#include "simulated_sensor.h"

namespace {
struct DemoOptions {
    bool Flaky = false;
    bool Verbose = false;
    bool BenchReport = false;
    int HistoryMinutes = 0;
    bool Steady = false;
    std::optional<int> QuitAfterMs;
};

DemoOptions ParseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sotra Monitor on a simulated Sotra Sens sensor: readings drift slowly, the LEVEL output\n"
                       "follows the thresholds set in the window, and the settings stick in the simulated device.\n"
                       "Errors go to stderr; --verbose adds the information messages. QT_LOGGING_RULES\n"
                       "(categories sotra.*) overrides both."));
    parser.addHelpOption();
    const QCommandLineOption flaky(QStringLiteral("flaky"),
        QStringLiteral("Unplug the sensor now and then (5 s in every 30 s) and let transfers fail."));
    parser.addOption(flaky);
    const QCommandLineOption historyMinutes(QStringLiteral("history-minutes"),
        QStringLiteral("Start with N minutes of made-up history and open the chart."), QStringLiteral("N"));
    parser.addOption(historyMinutes);
    const QCommandLineOption verbose(
        QStringLiteral("verbose"), QStringLiteral("Also show the link's information messages (sotra.*.info)."));
    parser.addOption(verbose);
    // For benchmarking only (bench/app-bench.sh), so kept out of --help.
    QCommandLineOption benchReport(QStringLiteral("bench-report"),
        QStringLiteral("Print timestamps of start, first frame, first reading and close."));
    benchReport.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(benchReport);
    QCommandLineOption quitAfter(
        QStringLiteral("quit-after"), QStringLiteral("Close the window after MS milliseconds."), QStringLiteral("MS"));
    quitAfter.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(quitAfter);
    // For screenshots that are compared across platforms.
    QCommandLineOption steady(QStringLiteral("steady"), QStringLiteral("Keep the readings where they start."));
    steady.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(steady);
    parser.process(app);

    DemoOptions options;
    options.Flaky = parser.isSet(flaky);
    options.Verbose = parser.isSet(verbose);
    options.BenchReport = parser.isSet(benchReport);
    options.Steady = parser.isSet(steady);
    if (parser.isSet(quitAfter)) {
        bool ok = false;
        const int ms = parser.value(quitAfter).toInt(&ok);
        if (!ok || ms < 0)
            parser.showHelp(2);
        options.QuitAfterMs = ms;
    }
    if (parser.isSet(historyMinutes)) {
        bool ok = false;
        const int minutes = parser.value(historyMinutes).toInt(&ok);
        if (!ok || minutes < 0 || minutes > 24 * 60)
            parser.showHelp(2);
        options.HistoryMinutes = minutes;
    }
    return options;
}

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
    SetUpLocaleOnce();
    Application app(argc, argv);
    const DemoOptions options = ParseOptions(app);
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

        const int result = RunMainForm(app, backend, [&](TMainForm& form) {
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
        });
        if (options.BenchReport)
            BenchReport::Print("closed");
        return result;
    } catch (...) {
        app.ShowCurrentException();
        return 1;
    }
}
