#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "history_store.h"
#include "time_units.h"

inline void PrintTo(StoreStatus::State state, std::ostream* out)
{
    constexpr const char* kNames[] = {
        "Keeping", "NotWritable", "DiskFull", "Locked", "FutureVersion", "NotOurs", "Failed"};
    *out << kNames[static_cast<int>(state)];
}

// A folder of its own for each test, removed after it.
class TempFolder {
public:
    TempFolder()
    {
        // A name no other run takes: std::filesystem has no mkdtemp, and
        // the Windows build has none either.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() /
                ("sotra-store-" + std::to_string(random()) + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec))
                path_ = candidate;
        }
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const noexcept { return path_; }
    std::string File(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// 2026-03-14 09:26:00 UTC: a minute's start, far from the epoch.
inline constexpr std::int64_t kBaseMs = 1'773'480'360'000;

// The clocks the test moves by hand: the store's clock and its elapsed
// clock (never set, away from zero). Set is time passing: both move on, the
// elapsed one never back. Step is the clock set by hand, the elapsed one
// standing.
struct TestClock {
    std::shared_ptr<std::atomic<std::int64_t>> Now = std::make_shared<std::atomic<std::int64_t>>(kBaseMs);
    std::shared_ptr<std::atomic<std::int64_t>> Uptime = std::make_shared<std::atomic<std::int64_t>>(86'417'250);
    HistoryStore::Clock Get() const
    {
        return [now = Now] { return now->load(); };
    }
    HistoryStore::Clock Elapsed() const
    {
        return [elapsed = Uptime] { return elapsed->load(); };
    }
    void Set(std::int64_t ms) const
    {
        const std::int64_t passed = ms - Now->exchange(ms);
        if (passed > 0)
            Uptime->fetch_add(passed);
    }
    void Step(std::int64_t ms) const { Now->store(ms); }
};

// A report with a distinct value in every field.
inline StatusReport MakeReport(int temp, int hum, bool levelOn)
{
    StatusReport report;
    report.Temp = static_cast<std::uint8_t>(temp);
    report.Hum = static_cast<std::uint8_t>(hum);
    report.LevelOut = levelOn;
    report.Toffs = -3;
    report.DispTime = 7;
    report.Ton = 26;
    report.Toff = 24;
    report.Hon = 61;
    report.Hoff = 58;
    report.ActLevel = true;
    return report;
}

// Batches only when flushed: a day long, so no test waits on one.
inline HistoryStoreOptions TestOptions(const std::string& path)
{
    HistoryStoreOptions options;
    options.Path = path;
    options.BatchMs = kMsPerDay;
    return options;
}
