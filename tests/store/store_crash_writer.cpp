// Writes readings into a store as fast as it can until it is killed: one a
// second of the store's time from START_MS on, a batch every 40, and after
// each batch's commit a line "committed LAST_TIME_MS" on stdout. Raw rows
// are kept 30 minutes of that time, so thinning runs too.
//   store_crash_writer PATH START_MS

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "history_store.h"
#include "time_units.h"

int main(int argc, char** argv)
{
    std::int64_t timeMs = 0;
    if (argc != 3 || std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), timeMs).ec != std::errc{}) {
        std::fprintf(stderr, "usage: store_crash_writer PATH START_MS\n");
        return 2;
    }
    HistoryStoreOptions options;
    options.Path = argv[1];
    options.RawKeepMs = 30 * kMsPerMinute;
    options.BatchMs = kMsPerDay; // only the flushes below commit
    std::atomic<std::int64_t> now{timeMs};
    auto store = HistoryStore::Open(options, [&now] { return now.load(); });
    StatusReport report;
    report.Toffs = 2;
    report.DispTime = 4;
    report.Ton = 27;
    report.Toff = 25;
    report.Hon = 66;
    report.Hoff = 62;
    for (std::int64_t n = 0;; ++n, timeMs += 1000) {
        report.Temp = static_cast<std::uint8_t>(15 + n % 20);
        report.Hum = static_cast<std::uint8_t>(30 + n % 50);
        report.LevelOut = n % 7 < 3;
        report.Ton = static_cast<std::uint8_t>(27 + (n / 500) % 3); // a settings change now and then
        store->Append("usb-1-5", timeMs, report);
        now = timeMs;
        if (n % 40 == 39) {
            store->Flush();
            if (store->Status().Now != StoreStatus::State::Keeping) {
                std::fprintf(stderr, "store_crash_writer: %s\n", store->Status().Reason.c_str());
                return 1;
            }
            std::printf("committed %lld\n", static_cast<long long>(timeMs));
            std::fflush(stdout);
        }
    }
}
