// The local calendar without Qt: midnights from the C library's zone, across
// clock changes and a midnight the clock skips.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "local_days.h"
#include "time_units.h"

namespace {
// Sets TZ for a test and puts it back after it: the suite runs again in
// another zone.
class Zone {
public:
    explicit Zone(const char* zone)
    {
        if (const char* was = std::getenv("TZ"))
            was_ = was;
        Set(zone);
    }
    ~Zone()
    {
        if (was_)
            Set(was_->c_str());
        else
            Unset();
    }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

private:
    static void Set(const char* zone)
    {
#ifdef _WIN32
        _putenv_s("TZ", zone);
#else
        setenv("TZ", zone, 1);
#endif
    }
    static void Unset()
    {
#ifdef _WIN32
        _putenv_s("TZ", "");
#else
        unsetenv("TZ");
#endif
    }
    std::optional<std::string> was_;
};

// 2026-01-01T00:00:00Z, and a UTC time that day + days, at hh:mm.
constexpr std::int64_t kYearMs = 1'767'225'600'000;
constexpr std::int64_t At(int days, int hours, int minutes = 0)
{
    return kYearMs + days * kMsPerDay + hours * kMsPerHour + minutes * kMsPerMinute;
}
} // namespace

#ifndef _WIN32 // Windows' C library takes no zone name from TZ.
TEST(LocalDays, MidnightsFollowTheZoneAndItsClockChanges)
{
    struct Case {
        const char* Name;
        const char* Zone;
        std::int64_t LastMs;
        std::vector<std::int64_t> Starts; // UTC
    };
    const std::vector<Case> cases = {
        // UTC+5:45: a quarter past the UTC hour.
        {"Kathmandu", "Asia/Kathmandu", At(72, 12), {At(70, 18, 15), At(71, 18, 15), At(72, 18, 15)}},
        // Berlin springs forward on 29 March 2026: that day is 23 hours long.
        {"a day of 23 hours", "Europe/Berlin", At(87, 12), {At(85, 23), At(86, 23), At(87, 22)}},
        // Havana springs forward at midnight on 8 March 2026: the day starts
        // at 01:00, the first valid time, 05:00 UTC as the midnight before
        // the change would have been.
        {"a midnight the clock skips", "America/Havana", At(66, 12), {At(65, 5), At(66, 5), At(67, 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Zone zone(c.Zone);
        EXPECT_EQ(LocalDayStarts(c.LastMs, 2), c.Starts);
        // The same days cut a range running through them.
        const std::vector<std::int64_t> cuts = LocalDayCuts(c.Starts.front() - kMsPerHour, c.Starts.back() + 1);
        const std::vector<std::int64_t> expected = {
            c.Starts.front() - kMsPerHour, c.Starts[0], c.Starts[1], c.Starts[2], c.Starts.back() + 1};
        EXPECT_EQ(cuts, expected);
    }
}
#endif

TEST(LocalDays, ARangeInsideOneDayIsNotCut)
{
    const std::vector<std::int64_t> cuts = LocalDayCuts(At(10, 0, 1) + kMsPerHour, At(10, 0, 2) + kMsPerHour);
    EXPECT_EQ(cuts, (std::vector<std::int64_t>{At(10, 0, 1) + kMsPerHour, At(10, 0, 2) + kMsPerHour}));
    // Thirty days and the bound after the last: 31 ascending midnights.
    const std::vector<std::int64_t> starts = LocalDayStarts(At(40, 12), 30);
    ASSERT_EQ(starts.size(), 31U);
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_GT(starts[i], starts[i - 1]);
}
