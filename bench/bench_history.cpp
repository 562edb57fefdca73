// The history window's budgets: a full day of readings in memory (goal under
// 4 MB) and a redraw of the day's range (goal under 20 ms), both with
// readings that drift, switch the LEVEL output and break off now and then.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>

#include <QApplication>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QPainter>

#include "history_window.h"
#include "reading_history.h"
#include "time_units.h"

namespace {
constexpr std::int64_t kDaySeconds = kMsPerDay / kMsPerSecond;
constexpr std::int64_t kEndMs = 1'767'268'800'000; // 2026-01-01 12:00 UTC

// A day a second apart: a random walk of temperature and humidity, the LEVEL
// output on above 25 °C; with `flaky` the sensor is away 5 s in every 30 s.
void FillDay(ReadingHistory& history, bool flaky = true)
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
    for (std::int64_t s = 0; s < kDaySeconds; ++s) {
        const std::int64_t timeMs = kEndMs - (kDaySeconds - 1 - s) * kMsPerSecond;
        if (flaky && s % 30 < 5) {
            history.AppendGap(timeMs);
            continue;
        }
        report.Temp = static_cast<std::uint8_t>(std::clamp(report.Temp + step(random), 18, 30));
        report.Hum = static_cast<std::uint8_t>(std::clamp(report.Hum + step(random), 30, 70));
        report.LevelOut = report.Temp >= 25;
        history.Append(timeMs, report, "sim:sensor0");
    }
}

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void FullDayMemory(benchmark::State& state)
{
    std::size_t heapBytes = 0;
    std::size_t counted = 0;
    std::size_t samples = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto history = std::make_unique<ReadingHistory>();
        FillDay(*history, false); // every second a reading: the most samples
        heapBytes = HeapInUse() - before;
        counted = history->MemoryBytes();
        samples = history->Size();
        benchmark::DoNotOptimize(history.get());
    }
    state.counters["heap_MB"] = static_cast<double>(heapBytes) / (1024.0 * 1024.0);
    state.counters["counted_MB"] = static_cast<double>(counted) / (1024.0 * 1024.0);
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["bytes_per_sample"] = static_cast<double>(heapBytes) / static_cast<double>(samples);
}
BENCHMARK(FullDayMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The window the redraws run in: 900 × 480, shown on the offscreen platform.
struct DayWindow {
    DayWindow() : window(history, [] { return kEndMs; })
    {
        FillDay(history);
        window.SetRange(HistoryWindow::Range::Day);
        window.resize(900, 480);
        window.show();
        QApplication::processEvents();
        window.Redraw();
    }
    ReadingHistory history;
    HistoryWindow window;
};

// From the history to the chart's series: decimation and replacing points.
void RedrawDaySeries(benchmark::State& state)
{
    DayWindow day;
    for (auto _ : state)
        day.window.Redraw();
    state.counters["lines"] = static_cast<double>(day.window.TemperatureLines().size());
    int points = 0;
    for (QLineSeries* line : day.window.TemperatureLines())
        points += line->count();
    state.counters["temp_points"] = points;
}
BENCHMARK(RedrawDaySeries)->Unit(benchmark::kMillisecond);

// The whole redraw as the user sees it: series, then the chart painted.
void RedrawDayPainted(benchmark::State& state)
{
    DayWindow day;
    QChartView& view = *day.window.ChartView();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        day.window.Redraw();
        QPainter painter(&image);
        view.render(&painter);
    }
}
BENCHMARK(RedrawDayPainted)->Unit(benchmark::kMillisecond);

// The anchor: painting the same chart without a redraw of its series.
void PaintOnly(benchmark::State& state)
{
    DayWindow day;
    QChartView& view = *day.window.ChartView();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.render(&painter);
    }
}
BENCHMARK(PaintOnly)->Unit(benchmark::kMillisecond);

// The floor: painting the chart with nothing in it.
void PaintEmpty(benchmark::State& state)
{
    ReadingHistory history;
    HistoryWindow window(history, [] { return kEndMs; });
    window.resize(900, 480);
    window.show();
    QApplication::processEvents();
    QChartView& view = *window.ChartView();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.render(&painter);
    }
}
BENCHMARK(PaintEmpty)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
