#include "local_days.h"

#include <ctime>

#include "time_units.h"

namespace {
struct LocalDate {
    int Year = 1970;
    int Month = 1; // 1..12
    int Day = 1;
};

// The zone may have changed since the last look (TZ set by the user or a
// test): localtime_r, unlike localtime, need not read it again.
void ReadZone()
{
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
}

LocalDate DateOf(std::int64_t timeMs)
{
    // Seconds rounded down, also before the epoch.
    std::int64_t seconds = timeMs / kMsPerSecond;
    if (timeMs % kMsPerSecond < 0)
        --seconds;
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &time) != 0)
        return {};
#else
    if (!localtime_r(&time, &local))
        return {};
#endif
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The midnight starting the day `days` after `date` (mktime carries the day
// over months and years). A midnight the clock skips is asked for with the
// zone's offset before the change, which falls at the first valid time after.
std::int64_t MidnightAfter(const LocalDate& date, int days)
{
    std::tm local{};
    local.tm_year = date.Year - 1900;
    local.tm_mon = date.Month - 1;
    local.tm_mday = date.Day + days;
    local.tm_isdst = -1; // whatever the zone says for that day
    const std::time_t time = std::mktime(&local);
    return static_cast<std::int64_t>(time) * kMsPerSecond;
}
} // namespace

std::vector<std::int64_t> LocalDayStarts(std::int64_t lastMs, int days)
{
    ReadZone();
    const LocalDate last = DateOf(lastMs);
    std::vector<std::int64_t> starts;
    starts.reserve(static_cast<std::size_t>(days) + 1);
    for (int back = days - 1; back >= -1; --back)
        starts.push_back(MidnightAfter(last, -back));
    return starts;
}

std::vector<std::int64_t> LocalDayCuts(std::int64_t fromMs, std::int64_t toMs)
{
    ReadZone();
    std::vector<std::int64_t> cuts{fromMs};
    const LocalDate first = DateOf(fromMs);
    for (int day = 1;; ++day) {
        const std::int64_t midnight = MidnightAfter(first, day);
        if (midnight >= toMs)
            break;
        if (midnight > cuts.back())
            cuts.push_back(midnight);
    }
    cuts.push_back(toMs);
    return cuts;
}
