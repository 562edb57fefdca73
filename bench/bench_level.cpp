// The LEVEL output's work on 30 days of one-second readings: the threshold
// replay (goal under 50 ms CPU), the statistics, and the duty cycle per day
// from the month's minutes, each against an anchor in the same run: one
// plain pass over the same readings that only counts the output on.
//
// bench_level [--runs N]   medians of N runs (default 7)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "level_replay.h"
#include "level_stats.h"
#include "time_units.h"

namespace {
constexpr std::int64_t kDays = 30;
constexpr std::int64_t kSeconds = kDays * (kMsPerDay / kMsPerSecond);
constexpr std::int64_t kStartMs = 1'767'268'800'000; // 2026-01-01 12:00 UTC

// A month a second apart: temperature and humidity on a random walk, the
// output switched by the sensor's thresholds, the sensor away 5 s in every
// 10 minutes.
std::vector<TimedReading> Month()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-1, 1);
    std::vector<TimedReading> readings;
    readings.reserve(static_cast<std::size_t>(kSeconds));
    StatusReport report;
    report.Temp = 24;
    report.Hum = 50;
    report.Ton = 25;
    report.Toff = 23;
    report.Hon = 70;
    report.Hoff = 65;
    report.ActLevel = true;
    bool on = false;
    for (std::int64_t s = 0; s < kSeconds; ++s) {
        if (s % 600 < 5)
            continue;
        report.Temp = static_cast<std::uint8_t>(std::clamp(report.Temp + step(random), 18, 30));
        report.Hum = static_cast<std::uint8_t>(std::clamp(report.Hum + step(random), 30, 80));
        on = report.Temp >= 25 || (on && report.Temp > 23);
        report.LevelOut = on;
        readings.push_back({kStartMs + s * 1000, report});
    }
    return readings;
}

double CpuMs(const std::function<void()>& work)
{
    const std::clock_t start = std::clock();
    work();
    return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

double Median(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(CpuMs(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

volatile std::int64_t sink; // keeps each result alive
} // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_level [--runs N]\n");
            return 2;
        }
    }
    const std::vector<TimedReading> month = Month();
    const std::int64_t fromMs = kStartMs;
    const std::int64_t toMs = kStartMs + kSeconds * kMsPerSecond;
    std::vector<LevelMinute> minutes;
    for (std::int64_t m = 0; m < kSeconds * kMsPerSecond / kMsPerMinute; ++m)
        minutes.push_back({kStartMs + m * kMsPerMinute, 60, static_cast<double>(m % 7) / 7});
    std::vector<std::int64_t> dayStarts;
    for (std::int64_t d = 0; d <= kDays; ++d)
        dayStarts.push_back(kStartMs + d * kMsPerDay);

    const double anchor = Median(runs, [&] {
        std::int64_t on = 0;
        for (const TimedReading& r : month)
            on += r.Report.LevelOut ? 1 : 0;
        sink = on;
    });
    const double replay = Median(runs, [&] {
        sink = ReplayThresholds(month, {26, 22, 75, 60, true}, fromMs, toMs).Stats.OnMs;
    });
    const double check = Median(runs, [&] { sink = CheckReplay(month, fromMs, toMs).DisagreeingReadings; });
    const double stats = Median(runs, [&] { sink = LevelStatsOf(month, fromMs, toMs).OnMs; });
    const double daily = Median(runs, [&] { sink = DailyDuty(minutes, dayStarts)[0].Samples; });

    std::printf("30 days, %zu readings, %zu minutes; CPU ms, medians of %d runs\n", month.size(), minutes.size(), runs);
    std::printf("anchor (one pass counting the output on): %8.2f ms\n", anchor);
    const auto line = [&](const char* what, double ms, const char* goal) {
        std::printf("%-40s %8.2f ms  ratio to anchor %6.1f%s\n", what, ms, anchor > 0 ? ms / anchor : 0.0, goal);
    };
    line("replay of other thresholds", replay, replay < 50 ? "  (goal < 50 ms: met)" : "  (goal < 50 ms: MISSED)");
    line("check of the sensor's own settings", check, "");
    line("statistics of the output", stats, "");
    line("duty cycle per day from minutes", daily, "");
    return 0;
}
