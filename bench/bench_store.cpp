// The history store's budgets, each against an anchor in the same run:
//   writing readings as the monitor does (a reading a second, a batch every
//   5 s), CPU time of the whole process per day of one sensor, against the
//   same readings appended to a CSV file synced as often;
//   the file's size for a day of raw rows and for a year (7 days raw, the
//   rest thinned to minutes; goal under 40 MB);
//   the chart's queries: 24 h of raw rows, 30 days and a year of minutes
//   (goal well under 50 ms CPU each), against copying as many rows in memory.
// Prints the ratios at the end.
//   bench_store [--benchmark_filter=…]   (files in $TMPDIR, removed after)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "history_store.h"
#include "time_units.h"

namespace {

constexpr std::int64_t kStartMs = 1'735'725'600'000; // 2025-01-01 10:00 UTC
constexpr std::int64_t kHourSeconds = kMsPerHour / kMsPerSecond;
constexpr const char* kSensor = "usb-1-1.4";

std::filesystem::path Folder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "sotra-bench-store-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void RemoveStore(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path + suffix);
}

// A reading that drifts as a room's does, the LEVEL output on above 25 °C.
StatusReport ReadingAt(std::int64_t n)
{
    StatusReport report;
    report.Temp = static_cast<std::uint8_t>(20 + (n / 97) % 11);
    report.Hum = static_cast<std::uint8_t>(40 + (n / 61) % 31);
    report.LevelOut = report.Temp > 25;
    report.Toffs = -1;
    report.DispTime = 3;
    report.Ton = 26;
    report.Toff = 24;
    report.Hon = 65;
    report.Hoff = 60;
    return report;
}

std::map<std::string, double> g_cpuMs; // per benchmark: CPU ms a run

void Record(const char* name, benchmark::State& state, double perIterationMs)
{
    g_cpuMs[name] = perIterationMs;
    state.counters["cpu_ms"] = perIterationMs;
}

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// An hour of one sensor as the monitor writes it: a reading a second, a
// batch every 5 s (here flushed, so the run does not wait in real time).
// The writer thread's CPU counts: the whole process's is measured.
void WriteHour(benchmark::State& state)
{
    const std::string path = (Folder() / "write.sqlite").string();
    double cpuMs = 0;
    for (auto _ : state) {
        RemoveStore(path);
        HistoryStoreOptions options;
        options.Path = path;
        options.BatchMs = kMsPerDay;
        std::int64_t now = kStartMs;
        const HistoryStore::Clock clock = [&now] { return now; };
        auto store = HistoryStore::Open(options, clock, clock); // a clock never stepped: its own elapsed clock
        store->Flush();
        const double before = ProcessCpuMs();
        for (std::int64_t s = 0; s < kHourSeconds; ++s) {
            now = kStartMs + s * 1000;
            store->Append(kSensor, now, ReadingAt(s));
            if (s % 5 == 4)
                store->Flush();
        }
        cpuMs += ProcessCpuMs() - before;
    }
    Record("WriteHour", state, cpuMs / static_cast<double>(state.iterations()));
    state.counters["cpu_ms_per_day"] = 24 * cpuMs / static_cast<double>(state.iterations());
}
BENCHMARK(WriteHour)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The anchor: the same hour as CSV lines appended to a file, synced every 5 s.
void WriteHourCsvAnchor(benchmark::State& state)
{
    const std::string path = (Folder() / "write.csv").string();
    double cpuMs = 0;
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const double before = ProcessCpuMs();
        for (std::int64_t s = 0; s < kHourSeconds; ++s) {
            const StatusReport r = ReadingAt(s);
            std::fprintf(file, "%lld,%s,%d,%d,%d\n", static_cast<long long>(kStartMs + s * 1000), kSensor, r.Temp,
                r.Hum, r.LevelOut ? 1 : 0);
            if (s % 5 == 4) {
                std::fflush(file);
                fsync(fileno(file));
            }
        }
        cpuMs += ProcessCpuMs() - before;
        std::fclose(file);
    }
    Record("WriteHourCsvAnchor", state, cpuMs / static_cast<double>(state.iterations()));
}
BENCHMARK(WriteHourCsvAnchor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Fills a store: `days` of readings ending at endMs, one every `everyS`
// seconds, a batch an hour, then the last 7 days a reading a second; the
// clock follows, so the thinning runs as it would.
void Fill(const std::string& path, int sparseDays, int sparseEveryS, int rawDays)
{
    RemoveStore(path);
    HistoryStoreOptions options;
    options.Path = path;
    options.BatchMs = kMsPerDay;
    std::int64_t now = kStartMs;
    const HistoryStore::Clock clock = [&now] { return now; };
    auto store = HistoryStore::Open(options, clock, clock); // a clock never stepped: its own elapsed clock
    std::int64_t n = 0;
    auto span = [&](int days, int everyS) {
        for (std::int64_t s = 0; s < days * 24 * kHourSeconds; s += everyS, ++n) {
            now += everyS * 1000;
            store->Append(kSensor, now, ReadingAt(n));
            if (s % kHourSeconds + everyS >= kHourSeconds) {
                store->Flush();
                store->Flush(); // a thinning step more, as the idle seconds would give
            }
        }
    };
    span(sparseDays, sparseEveryS);
    span(rawDays, 1);
    store->Flush();
}

std::uintmax_t FileBytes(const std::string& path)
{
    return std::filesystem::file_size(path);
}

// A day of raw rows: the file's size per sensor-day.
void SizeDay(benchmark::State& state)
{
    const std::string path = (Folder() / "day.sqlite").string();
    for (auto _ : state)
        Fill(path, 0, 1, 1);
    const double bytes = static_cast<double>(FileBytes(path));
    state.counters["MB"] = bytes / 1e6;
    state.counters["bytes_per_row"] = bytes / (24.0 * 3600);
}
BENCHMARK(SizeDay)->Unit(benchmark::kMillisecond)->Iterations(1);

// A year: 358 days thinned to minutes, the last 7 raw. The thinned days are
// filled with 6 readings a minute (10 s apart), which gives their minute rows
// the same widths on disk as 60 would (sums past 127, counts under 128).
std::string YearPath()
{
    return (Folder() / "year.sqlite").string();
}

void SizeYear(benchmark::State& state)
{
    for (auto _ : state)
        Fill(YearPath(), 358, 10, 7);
    state.counters["MB"] = static_cast<double>(FileBytes(YearPath())) / 1e6;
}
BENCHMARK(SizeYear)->Unit(benchmark::kMillisecond)->Iterations(1);

// The chart's reads of the year's file (SizeYear makes it).
std::unique_ptr<HistoryStore> OpenYear(std::int64_t& endMs)
{
    if (!std::filesystem::exists(YearPath()))
        Fill(YearPath(), 358, 10, 7);
    endMs = kStartMs + 365 * kMsPerDay;
    HistoryStoreOptions options;
    options.Path = YearPath();
    options.BatchMs = kMsPerDay;
    const std::int64_t now = endMs;
    return HistoryStore::Open(options, [now] { return now; });
}

void Query24hRaw(benchmark::State& state)
{
    std::int64_t endMs = 0;
    auto store = OpenYear(endMs);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = store->Readings(kSensor, endMs - kMsPerDay, endMs).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(Query24hRaw)->Unit(benchmark::kMillisecond);

void Query30DaysMinutes(benchmark::State& state)
{
    std::int64_t endMs = 0;
    auto store = OpenYear(endMs);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = store->Minutes(kSensor, endMs - 30 * kMsPerDay, endMs).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(Query30DaysMinutes)->Unit(benchmark::kMillisecond);

void QueryYearMinutes(benchmark::State& state)
{
    std::int64_t endMs = 0;
    auto store = OpenYear(endMs);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = store->Minutes(kSensor, endMs - 365 * kMsPerDay, endMs).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(QueryYearMinutes)->Unit(benchmark::kMillisecond);

// A year as the chart draws it: spans of 8 hours (1095 points), from the
// hourly figures; and 30 days in spans of an hour.
void QueryYearIn8HourSpans(benchmark::State& state)
{
    std::int64_t endMs = 0;
    auto store = OpenYear(endMs);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = store->MinuteSpans(kSensor, endMs - 365 * kMsPerDay, endMs, 8 * kMsPerHour).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(QueryYearIn8HourSpans)->Unit(benchmark::kMillisecond);

void Query30DaysInHourSpans(benchmark::State& state)
{
    std::int64_t endMs = 0;
    auto store = OpenYear(endMs);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = store->MinuteSpans(kSensor, endMs - 30 * kMsPerDay, endMs, kMsPerHour).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(Query30DaysInHourSpans)->Unit(benchmark::kMillisecond);

// The anchor: copying a day of readings held in memory, as the window's
// session history holds them.
void CopyDayInMemoryAnchor(benchmark::State& state)
{
    std::vector<StoredReading> day;
    for (std::int64_t s = 0; s < 24 * kHourSeconds; ++s)
        day.push_back({{kStartMs + s * 1000, ReadingAt(s)}, kSensor});
    for (auto _ : state) {
        std::vector<StoredReading> copy = day;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(CopyDayInMemoryAnchor)->Unit(benchmark::kMillisecond);

// Keeps each run's CPU time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!g_cpuMs.count(run.benchmark_name()))
                g_cpuMs[run.benchmark_name()] =
                    run.GetAdjustedCPUTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatio(const char* what, const char* name, const char* anchor)
{
    if (g_cpuMs.count(name) && g_cpuMs.count(anchor) && g_cpuMs[anchor] > 0)
        std::printf("ratio %-34s %s / %s = %.2f\n", what, name, anchor, g_cpuMs[name] / g_cpuMs[anchor]);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio("write, CPU", "WriteHour", "WriteHourCsvAnchor");
    PrintRatio("24 h raw query, CPU", "Query24hRaw", "CopyDayInMemoryAnchor");
    PrintRatio("30 days of minutes, CPU", "Query30DaysMinutes", "CopyDayInMemoryAnchor");
    PrintRatio("a year of minutes, CPU", "QueryYearMinutes", "CopyDayInMemoryAnchor");
    PrintRatio("a year in 8 h spans, CPU", "QueryYearIn8HourSpans", "CopyDayInMemoryAnchor");
    PrintRatio("30 days in 1 h spans, CPU", "Query30DaysInHourSpans", "CopyDayInMemoryAnchor");
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
