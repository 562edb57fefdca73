// The history window over the kept history: CPU time of a range's query and
// paint for 24 h (readings from the store), 30 days (minutes) and a year
// (hours), goal under 50 ms each, against the same window drawing 10 minutes
// of the session alone, measured in the same run. Prints a line per range:
// the median of 7 in ms of CPU and its ratio to the anchor.
//
//   bench_history_store

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QChartView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "history_store.h"
#include "history_window.h"
#include "reading_history.h"
#include "time_units.h"

namespace {
constexpr std::int64_t kEndMs = 1'767'268'800'000; // 2026-01-01 12:00 UTC
const char* const kSensor = "usb-1-1.4";

double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A year of one sensor: a reading a second over the last day, one a minute
// before (the store folds both into minutes and hours alike); a random walk,
// the LEVEL output on above 25 °C.
void FillYear(HistoryStore& store, std::atomic<std::int64_t>& storeNow)
{
    std::mt19937 random(1);
    std::uniform_int_distribution<int> step(-1, 1);
    StatusReport report;
    report.Temp = 24;
    report.Hum = 50;
    report.Ton = 25;
    report.Toff = 23;
    report.Hon = 60;
    report.Hoff = 55;
    int queued = 0;
    for (std::int64_t t = kEndMs - 365 * kMsPerDay; t <= kEndMs;
         t += t < kEndMs - kMsPerDay ? kMsPerMinute : kMsPerSecond) {
        report.Temp = static_cast<std::uint8_t>(std::clamp(report.Temp + step(random), 18, 30));
        report.Hum = static_cast<std::uint8_t>(std::clamp(report.Hum + step(random), 30, 70));
        report.LevelOut = report.Temp >= 25;
        storeNow = t;
        store.Append(kSensor, t, report);
        if (++queued == 50'000) {
            store.Flush();
            queued = 0;
        }
    }
    store.Flush();
    storeNow = kEndMs;
}

// The range's query (the window's redraw asks the store) and paint, CPU ms.
double DrawOnce(HistoryWindow& window, HistoryWindow::Range range, QImage& image)
{
    const double start = CpuMs();
    // Coming from 10 minutes, the range's rows or minutes are not fetched
    // yet: the store is asked again.
    window.SetRange(range);
    QPainter painter(&image);
    window.ChartView()->render(&painter);
    return CpuMs() - start;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    std::atomic<std::int64_t> storeNow{kEndMs};
    HistoryStoreOptions options;
    options.Path = folder.filePath(QStringLiteral("bench.sqlite3")).toStdString();
    const std::unique_ptr<HistoryStore> store = HistoryStore::Open(options, [&storeNow] { return storeNow.load(); });
    const double fillStart = CpuMs();
    FillYear(*store, storeNow);
    std::printf("filled a year (a day a second, the rest a minute): %.0f ms of CPU\n", CpuMs() - fillStart);

    // The session holds its own last 10 minutes, as a running monitor's would.
    ReadingHistory session;
    for (const StoredReading& row : store->Readings(kSensor, kEndMs - 10 * kMsPerMinute, kEndMs))
        session.Append(row.TimeMs, row.Report, row.Sensor);

    HistoryWindow anchor(session, [] { return kEndMs; });
    HistoryWindow window(session, store.get(), [] { return kEndMs; });
    for (HistoryWindow* shown : {&anchor, &window}) {
        shown->resize(900, 480);
        shown->show();
    }
    app.processEvents();
    QImage image(window.ChartView()->size(), QImage::Format_ARGB32_Premultiplied);

    const auto measure = [&](HistoryWindow& on, HistoryWindow::Range range) {
        std::vector<double> runs;
        for (int i = 0; i < 7; ++i) {
            on.SetRange(HistoryWindow::Range::TenMinutes);
            runs.push_back(DrawOnce(on, range, image));
        }
        return Median(runs);
    };
    const double anchorMs = measure(anchor, HistoryWindow::Range::TenMinutes);
    std::printf("anchor: 10 min of the session alone, query and paint: %.1f ms\n", anchorMs);
    const std::pair<HistoryWindow::Range, const char*> ranges[] = {{HistoryWindow::Range::Day, "24 h (readings)"},
        {HistoryWindow::Range::Month, "30 days (minutes)"}, {HistoryWindow::Range::Year, "a year (hours)"}};
    for (const auto& [range, name] : ranges) {
        const double ms = measure(window, range);
        std::printf(
            "%-18s query and paint: %6.1f ms of CPU (goal < 50), %5.1f x the anchor\n", name, ms, ms / anchorMs);
    }
    return 0;
}
