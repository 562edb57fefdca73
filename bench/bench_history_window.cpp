// The history window itself, shown (offscreen, painted as on a screen) over
// a kept year of one sensor while a reading comes every second, as in the
// monitor. Per range (10 min, 1 h, 24 h, 7 d, 30 d, 1 y):
//  - the UI thread's CPU share between new rows, with "Пороги…" closed and
//    open (its own CPU clock against the wall; goal under 1 %), and the
//    process's (the store's writer and Qt's painting threads with it);
//  - the UI thread's longest stall (the greatest lateness of a 5 ms timer;
//    goal under 50 ms) for the range's first draw, opening "Пороги…" and a
//    threshold changed there, and between rows.
// Ratios are against the 1 h range in the same run.
//
//   bench_history_window [--seconds S (between rows, default 10)] [--settle S (after each step, default 3)]

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "history_store.h"
#include "history_threshold_panel.h"
#include "history_window.h"
#include "reading_history.h"
#include "spin_edit.h"
#include "time_units.h"

namespace {
constexpr std::int64_t kStartMs = 1'767'268'800'000; // 2026-01-01 12:00 UTC: the year ends here
const char* const kSensor = "usb-1-1.4";
constexpr int kProbeMs = 5;

double ClockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The monitor's clock: the year's end, then running with the wall.
class RunningClock {
public:
    RunningClock() { wall_.start(); }
    std::int64_t Now() const { return kStartMs + wall_.elapsed(); }

private:
    QElapsedTimer wall_;
};

// A random walk, the LEVEL output on above 25 °C, as the sensor would.
class Walk {
public:
    Walk()
    {
        report_.Temp = 24;
        report_.Hum = 50;
        report_.Ton = 25;
        report_.Toff = 23;
        report_.Hon = 60;
        report_.Hoff = 55;
    }
    const StatusReport& Next()
    {
        report_.Temp = static_cast<std::uint8_t>(std::clamp(report_.Temp + step_(random_), 18, 30));
        report_.Hum = static_cast<std::uint8_t>(std::clamp(report_.Hum + step_(random_), 30, 70));
        report_.LevelOut = report_.Temp >= 25;
        return report_;
    }

private:
    std::mt19937 random_{1};
    std::uniform_int_distribution<int> step_{-1, 1};
    StatusReport report_;
};

// A year kept as the monitor keeps it: a reading a second over the raw rows'
// week, one every 10 s before (the store folds both into minutes).
void FillYear(HistoryStore& store, std::atomic<std::int64_t>& storeNow, Walk& walk)
{
    const std::int64_t rawFromMs = kStartMs - 7 * kMsPerDay;
    int queued = 0;
    for (std::int64_t t = kStartMs - 365 * kMsPerDay; t < kStartMs;
         t += t < rawFromMs ? 10 * kMsPerSecond : kMsPerSecond) {
        storeNow = t;
        store.Append(kSensor, t, walk.Next());
        if (++queued == 50'000) {
            store.Flush();
            queued = 0;
        }
    }
    store.Flush();
}

// The greatest lateness of a 5 ms timer on the UI thread: how long it did
// not turn.
class StallProbe {
public:
    StallProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kProbeMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = static_cast<double>(wall_.nsecsElapsed()) / 1e6;
            worstMs_ = std::max(worstMs_, now - lastMs_ - kProbeMs);
            lastMs_ = now;
        });
    }
    void Start()
    {
        worstMs_ = 0;
        wall_.start();
        lastMs_ = 0;
        timer_.start();
    }
    double Stop()
    {
        timer_.stop();
        return worstMs_;
    }

private:
    QTimer timer_;
    QElapsedTimer wall_;
    double lastMs_ = 0;
    double worstMs_ = 0;
};

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest stall while `action` runs from the event loop and `settleMs`
// after it.
double StallOf(StallProbe& probe, const std::function<void()>& action, int settleMs)
{
    probe.Start();
    QTimer::singleShot(kProbeMs, action);
    RunFor(settleMs);
    return probe.Stop();
}

struct Share {
    double Ui = 0; // % of a core
    double Process = 0;
};

// CPU shares over `ms` of the event loop, no probe running.
Share ShareOver(int ms)
{
    const double ui = ClockMs(CLOCK_THREAD_CPUTIME_ID);
    const double process = ClockMs(CLOCK_PROCESS_CPUTIME_ID);
    const double wall = ClockMs(CLOCK_MONOTONIC);
    RunFor(ms);
    const double elapsed = ClockMs(CLOCK_MONOTONIC) - wall;
    return {100 * (ClockMs(CLOCK_THREAD_CPUTIME_ID) - ui) / elapsed,
        100 * (ClockMs(CLOCK_PROCESS_CPUTIME_ID) - process) / elapsed};
}

struct Figures {
    const char* Name = "";
    Share Closed;
    Share Open;
    double FirstDrawMs = 0;
    double OpenPanelMs = 0;
    double ChangeMs = 0;
};

int Seconds(int argc, char** argv, const char* option, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    }
    return fallback;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int betweenMs = Seconds(argc, argv, "--seconds", 10) * 1000;
    const int settleMs = Seconds(argc, argv, "--settle", 3) * 1000;

    QTemporaryDir folder;
    std::atomic<std::int64_t> storeNow{kStartMs - 365 * kMsPerDay};
    HistoryStoreOptions options;
    options.Path = folder.filePath(QStringLiteral("bench.sqlite3")).toStdString();
    const std::unique_ptr<HistoryStore> store = HistoryStore::Open(options, [&storeNow] { return storeNow.load(); });
    Walk walk;
    const double fillStart = ClockMs(CLOCK_MONOTONIC);
    FillYear(*store, storeNow, walk);
    std::printf("filled a year (the last week a reading a second, 10 s before): %.1f s\n",
        (ClockMs(CLOCK_MONOTONIC) - fillStart) / 1e3);

    // The session holds its own last 10 minutes, as a running monitor's would.
    ReadingHistory session;
    for (const StoredReading& row : store->Readings(kSensor, kStartMs - 10 * kMsPerMinute, kStartMs))
        session.Append(row.TimeMs, row.Report, row.Sensor);

    const RunningClock clock;
    storeNow = clock.Now();
    // The poll cycle: a reading a second, to the session and the store.
    QTimer poll;
    poll.setInterval(1000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const std::int64_t now = clock.Now();
        storeNow = now;
        const StatusReport& report = walk.Next();
        session.Append(now, report, kSensor);
        store->Append(kSensor, now, report);
    });
    poll.start();

    HistoryWindow window(session, store.get(), [&clock] { return clock.Now(); });
    window.resize(980, 760);
    window.show();
    RunFor(settleMs);

    StallProbe probe;
    const std::pair<HistoryWindow::Range, const char*> ranges[] = {{HistoryWindow::Range::Hour, "1 h"},
        {HistoryWindow::Range::TenMinutes, "10 min"}, {HistoryWindow::Range::Day, "24 h"},
        {HistoryWindow::Range::Week, "7 d"}, {HistoryWindow::Range::Month, "30 d"},
        {HistoryWindow::Range::Year, "1 y"}};
    std::vector<Figures> all;
    for (const auto& [range, name] : ranges) {
        Figures figures;
        figures.Name = name;
        // Coming from the 10 minutes, so each range is read afresh.
        window.SetRange(HistoryWindow::Range::TenMinutes);
        RunFor(settleMs);
        figures.FirstDrawMs = StallOf(
            probe, [&window, range = range] { window.SetRange(range); }, settleMs);
        figures.Closed = ShareOver(betweenMs);
        figures.OpenPanelMs = StallOf(
            probe, [&window] { window.ThresholdsButton()->click(); }, settleMs);
        figures.ChangeMs = StallOf(
            probe,
            [&window] {
                SpinEdit* ton = window.ThresholdPanel()->TonEdit();
                ton->setValue(ton->value() + 1);
                emit ton->topClick();
            },
            settleMs);
        figures.Open = ShareOver(betweenMs);
        window.ThresholdsButton()->click();
        all.push_back(figures);
        std::fflush(stdout);
    }

    const Figures& anchor = all.front();
    std::printf("between rows: %d s; each step then %d s; ratios against 1 h\n", betweenMs / 1000, settleMs / 1000);
    std::printf("%-7s %22s %22s %9s %21s %21s %21s\n", "range", "UI thread, closed", "UI thread, Пороги open",
        "process", "stall, first draw", "stall, open Пороги", "stall, threshold");
    for (const Figures& f : all) {
        const auto ratio = [](double value, double of) { return of > 0 ? value / of : 0.0; };
        std::printf(
            "%-7s %7.2f %% (%6.2f x) %7.2f %% (%6.2f x) %7.2f %% %7.1f ms (%6.2f x) %7.1f ms (%6.2f x) %7.1f ms "
            "(%6.2f x)\n",
            f.Name, f.Closed.Ui, ratio(f.Closed.Ui, anchor.Closed.Ui), f.Open.Ui, ratio(f.Open.Ui, anchor.Open.Ui),
            f.Closed.Process, f.FirstDrawMs, ratio(f.FirstDrawMs, anchor.FirstDrawMs), f.OpenPanelMs,
            ratio(f.OpenPanelMs, anchor.OpenPanelMs), f.ChangeMs, ratio(f.ChangeMs, anchor.ChangeMs));
    }
    std::printf("goals: the UI thread under 1 %% between rows, no stall over 50 ms\n");
    return 0;
}
