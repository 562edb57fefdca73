// The LEVEL output's statistics over a range and its duty cycle per day,
// against hand-worked cases.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level_readings.h"
#include "level_stats.h"
#include "time_units.h"

namespace {
using level_test::At;
using level_test::kT0;
using level_test::Pattern;

struct StatsCase {
    std::string Name;
    std::string States; // as Pattern reads them
    double FromS;
    double ToS;
    LevelStats Expected;
};

class LevelStatsTable : public testing::TestWithParam<StatsCase> { };

TEST_P(LevelStatsTable, MatchesTheHandWorkedFigures)
{
    const StatsCase& c = GetParam();
    EXPECT_EQ(LevelStatsOf(Pattern(c.States), At(c.FromS), At(c.ToS)), c.Expected);
}

// Expected: OnMs, OffMs, Switches, OnRuns, OnRunsMs, OffRuns, OffRunsMs.
INSTANTIATE_TEST_SUITE_P(Cases, LevelStatsTable,
    testing::Values(
        // On [2,5) and [8,10); a complete on run [2,5) and off run [5,8).
        StatsCase{"cycling", "00111000111", 0, 10, {5000, 5000, 3, 1, 3000, 1, 3000}},
        // Already on at the start: that run's length is unknown.
        StatsCase{"starting_on", "1110001110", 0, 9, {6000, 3000, 3, 1, 3000, 1, 3000}},
        // 3 s to 7 s unread; both on runs touch the gap, so neither is complete.
        StatsCase{"gap_in_the_middle", "0011...1100", 0, 10, {3000, 3000, 2, 0, 0, 0, 0}},
        // The output changed while nothing was read: no switch is seen.
        StatsCase{"change_inside_a_gap", "11...00", 0, 6, {1000, 1000, 0, 0, 0, 0, 0}},
        // One reading missed (2 s between two) is not yet a gap.
        StatsCase{"one_missed_reading", "1.1", 0, 2, {2000, 0, 0, 0, 0, 0, 0}},
        // The range's ends cut the time in the middle of a second.
        StatsCase{"ends_clipped", "0011100011", 1.5, 8.5, {3500, 3500, 3, 1, 3000, 1, 3000}},
        // The switch at 2 s lies before the range: the on run it began is cut.
        StatsCase{"switch_before_the_range", "0011100011", 2.5, 9, {3500, 3000, 2, 0, 0, 1, 3000}},
        StatsCase{"nothing_read", "....", 0, 3, {}}, StatsCase{"one_reading", "1", 0, 3, {}}),
    [](const testing::TestParamInfo<StatsCase>& param) { return param.param.Name; });

struct FirstReadCase {
    std::string Name;
    std::string States; // as Pattern reads them
    double FromS;
    double ToS;
    std::optional<double> ExpectedS; // where LevelStats starts counting time
};

class FirstReadTable : public testing::TestWithParam<FirstReadCase> { };

TEST_P(FirstReadTable, IsWhereTheTimeReadBegins)
{
    const FirstReadCase& c = GetParam();
    const std::optional<std::int64_t> first = FirstReadMs(Pattern(c.States), At(c.FromS), At(c.ToS));
    ASSERT_EQ(first.has_value(), c.ExpectedS.has_value());
    if (first) {
        EXPECT_EQ(*first, At(*c.ExpectedS));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstReadTable,
    testing::Values(FirstReadCase{"from_the_first_reading", "0011", 0, 3, 0.0},
        // A lone reading before a gap counts no time: not from it.
        FirstReadCase{"lone_reading_first", "1....0011", 0, 8, 5.0},
        // Readings further apart than a gap count nothing.
        FirstReadCase{"too_far_apart", "1...1...1", 0, 8, std::nullopt},
        // The range begins between two readings: from its start.
        FirstReadCase{"range_starts_between_two", "00111", 1.5, 4, 1.5},
        FirstReadCase{"read_only_before_the_range", "11.....", 3, 6, std::nullopt}),
    [](const testing::TestParamInfo<FirstReadCase>& param) { return param.param.Name; });

TEST(LevelStats, DerivedFiguresFollowTheTimeRead)
{
    const LevelStats stats = LevelStatsOf(Pattern("0011...1100"), At(0), At(10));
    EXPECT_DOUBLE_EQ(*stats.OnShare(), 0.5);
    EXPECT_DOUBLE_EQ(*stats.SwitchesPerHour(), 2 * 3600.0 / 6); // per hour read, not per hour of range
    EXPECT_EQ(stats.MeanOnMs(), std::nullopt);

    const LevelStats cycling = LevelStatsOf(Pattern("0001111100111"), At(0), At(12));
    EXPECT_DOUBLE_EQ(*cycling.MeanOnMs(), 5000);
    EXPECT_DOUBLE_EQ(*cycling.MeanOffMs(), 2000);
    EXPECT_NEAR(*cycling.OnShare(), 7.0 / 12, 1e-12);

    const LevelStats none = LevelStatsOf({}, At(0), At(10));
    EXPECT_EQ(none.OnShare(), std::nullopt);
    EXPECT_EQ(none.SwitchesPerHour(), std::nullopt);
}

TEST(LevelStats, TimeGoingBackBreaksTheWalk)
{
    std::vector<TimedReading> readings = Pattern("0011");
    readings.push_back(readings[1]); // the clock set back to 1 s, output off
    readings.back().Report.LevelOut = false;
    const LevelStats stats = LevelStatsOf(readings, At(0), At(10));
    EXPECT_EQ(stats.OnMs, 1000);
    EXPECT_EQ(stats.OffMs, 2000);
    EXPECT_EQ(stats.Switches, 1);
}

// Days as a user in Moscow has them: midnight there is 21:00 UTC.
constexpr std::int64_t kMoscowMidnight = kT0 + 9 * kMsPerHour; // 2026-01-01 21:00 UTC

TEST(DailyDuty, WeighsMinutesByTheirReadings)
{
    const std::int64_t minute = kMsPerMinute;
    const std::vector<std::int64_t> dayStarts{
        kMoscowMidnight, kMoscowMidnight + kMsPerDay, kMoscowMidnight + 2 * kMsPerDay, kMoscowMidnight + 3 * kMsPerDay};
    const std::vector<LevelMinute> minutes{
        {kMoscowMidnight - minute, 60, 1.0}, // before the first day: left out
        {kMoscowMidnight, 60, 0.5}, {kMoscowMidnight + 7 * minute, 30, 1.0},
        {kMoscowMidnight + 8 * minute, 0, 1.0}, // no readings: left out
        // The second day: nothing read.
        {kMoscowMidnight + 2 * kMsPerDay, 10, 0.25}, // the third day's first minute
        {kMoscowMidnight + 2 * kMsPerDay + minute, 40, 1.5}, // no share: left out
        {kMoscowMidnight + 3 * kMsPerDay, 60, 1.0}, // after the last day: left out
    };
    const std::vector<DayDuty> days = DailyDuty(minutes, dayStarts);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].StartMs, kMoscowMidnight);
    EXPECT_EQ(days[0].EndMs, kMoscowMidnight + kMsPerDay);
    EXPECT_EQ(days[0].MinutesRead, 2);
    EXPECT_EQ(days[0].Samples, 90);
    EXPECT_NEAR(*days[0].OnShare, 60.0 / 90, 1e-12);
    EXPECT_EQ(days[1].OnShare, std::nullopt);
    EXPECT_EQ(days[1].MinutesRead, 0);
    EXPECT_DOUBLE_EQ(*days[2].OnShare, 0.25);
    EXPECT_EQ(days[2].MinutesRead, 1);

    EXPECT_TRUE(DailyDuty(minutes, std::vector<std::int64_t>{kMoscowMidnight}).empty());
}
} // namespace
