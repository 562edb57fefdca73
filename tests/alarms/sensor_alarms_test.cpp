/*
 * Checks SensorAlarms by replaying scripted readings and ticks second by second and comparing the
 * raised and cleared events it returns with each case's list. Replay turns a case's stretches into
 * reports built from the case's thresholds and the stretch's values, feeds each to Reading and
 * then Tick at the same moment, and records every event as seconds since kStartMs. The
 * parameterised suites cover the limit, lost-sensor and output rules; two plain tests cover
 * switching an alarm off and the kind words.
 */
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sensor_alarms.h"

namespace {
// Away from zero, so a rule that mixes up times and durations shows.
constexpr std::int64_t kStartMs = 1'765'800'000'123;

// Readings every EveryS seconds from FromS up to ToS (excluded); Temp < 0
// means none come, only ticks.
struct Stretch {
    int FromS = 0;
    int ToS = 0;
    int EveryS = 1;
    // Cases fill these fields by position: {0, 90, 1, 31} is 31° with the default humidity each
    // second from 0 to 89 s.
    int Temp = 20;
    int Hum = 45;
    bool Active = false; // the LEVEL output on
    bool ActLevel = true; // the pin's polarity
};

struct Seen {
    AlarmKind Kind;
    bool Raised;
    // Seconds since kStartMs, truncated; the printer below lets a failed comparison show each
    // event.
    int AtS;
    int Value;
    friend bool operator==(const Seen&, const Seen&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Seen& seen)
    {
        return out << AlarmKindWord(seen.Kind) << (seen.Raised ? " raised" : " cleared") << " at " << seen.AtS
                   << " s on " << seen.Value;
    }
};

// Ton and Toff come after Expected so a case can override them by position, as the cooling cases
// do with 30 and 26.
struct Case {
    std::string Name;
    AlarmSettings Settings;
    std::vector<Stretch> Stretches;
    std::vector<Seen> Expected;
    // Thresholds of the LEVEL output the reports carry.
    int Ton = 18, Toff = 22, Hon = 40, Hoff = 50;
};

// Names the case, not its bytes, in the test list.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.Name;
}

std::vector<Seen> Replay(const Case& c)
{
    SensorAlarms alarms(c.Settings);
    std::vector<Seen> seen;
    // Events are recorded in the order returned, a second's Reading events before its Tick events.
    const auto keep = [&](const std::vector<AlarmEvent>& events) {
        for (const AlarmEvent& e : events)
            seen.push_back({e.Kind, e.Raised, static_cast<int>((e.TimeMs - kStartMs) / 1000), e.Value});
    };
    for (const Stretch& s : c.Stretches) {
        for (int t = s.FromS; t < s.ToS; t += s.EveryS) {
            // The product is taken in 64 bits before it is added to the epoch time.
            const std::int64_t now = kStartMs + t * std::int64_t{1000};
            if (s.Temp >= 0) {
                StatusReport report;
                report.Temp = static_cast<std::uint8_t>(s.Temp);
                report.Hum = static_cast<std::uint8_t>(s.Hum);
                report.Ton = static_cast<std::uint8_t>(c.Ton);
                report.Toff = static_cast<std::uint8_t>(c.Toff);
                report.Hon = static_cast<std::uint8_t>(c.Hon);
                report.Hoff = static_cast<std::uint8_t>(c.Hoff);
                report.ActLevel = s.ActLevel;
                // LevelOut is the pin's level: Active true gives a high pin when active high and a
                // low pin when active low.
                report.LevelOut = s.Active == s.ActLevel;
                keep(alarms.Reading(now, report));
            }
            // Every second gets a Tick, even one without a reading, so rules that depend on time
            // alone can act during gaps, as the lost cases expect.
            keep(alarms.Tick(now));
        }
    }
    return seen;
}

// Captureless lambdas convert to this function pointer, so each constant below starts from default
// settings and changes only what its lambda sets.
AlarmSettings With(void (*set)(AlarmSettings&))
{
    AlarmSettings settings;
    set(settings);
    return settings;
}

std::string CaseName(const testing::TestParamInfo<Case>& param)
{
    return param.param.Name;
}

class SensorAlarmsTable : public testing::TestWithParam<Case> { };

TEST_P(SensorAlarmsTable, RaisesAndClearsAsTheRulesSay)
{
    EXPECT_EQ(Replay(GetParam()), GetParam().Expected);
}

// No DelayS is set here, so the cases using it rely on the default delay: they expect the raise 60
// s after the first reading past the limit.
const AlarmSettings kTempAbove30 = With([](AlarmSettings& s) {
    s.TempAboveOn = true;
    s.TempAbove = 30;
});
const AlarmSettings kTempAbove30NoDelay = With([](AlarmSettings& s) {
    s.TempAboveOn = true;
    s.TempAbove = 30;
    s.DelayS = 0;
});
const AlarmSettings kTempBelow5 = With([](AlarmSettings& s) {
    s.TempBelowOn = true;
    s.TempBelow = 5;
    s.DelayS = 20;
});
const AlarmSettings kHumAbove70 = With([](AlarmSettings& s) {
    s.HumAboveOn = true;
    s.HumAbove = 70;
    s.DelayS = 10;
});
const AlarmSettings kHumBelow30 = With([](AlarmSettings& s) {
    s.HumBelowOn = true;
    s.HumBelow = 30;
    s.DelayS = 10;
});
const AlarmSettings kLost = With([](AlarmSettings& s) { s.LostOn = true; });
const AlarmSettings kOutput = With([](AlarmSettings& s) { s.OutputOn = true; });

using K = AlarmKind;
// Seconds in a minute, for the output cases' times.
constexpr int kMin = 60;

// In the dip case, 31° up to 58 s and 30° at 59 s restart the delay, so 32° from 60 s raises at
// 120 s. A temperature alarm clears only one degree past its limit (29 for 30, 6 for 5), humidity
// two percent (68 for 70). Readings missing from 40 to 79 s restart the delay, raising at 140 s.
INSTANTIATE_TEST_SUITE_P(Limits, SensorAlarmsTable,
    testing::Values(
        Case{"held_for_the_delay_raises_once", kTempAbove30, {{0, 90, 1, 31}}, {{K::TempAbove, true, 60, 31}}},
        Case{"a_dip_before_the_delay_starts_it_again", kTempAbove30,
            {{0, 59, 1, 31}, {59, 60, 1, 30}, {60, 125, 1, 32}}, {{K::TempAbove, true, 120, 32}}},
        Case{"at_the_limit_is_not_above_it", kTempAbove30, {{0, 200, 1, 30}}, {}},
        Case{"back_at_the_limit_does_not_clear_one_past_the_margin_does", kTempAbove30,
            {{0, 61, 1, 31}, {61, 100, 1, 30}, {100, 101, 1, 29}},
            {{K::TempAbove, true, 60, 31}, {K::TempAbove, false, 100, 29}}},
        Case{"flapping_across_the_limit_raises_one_alarm", kTempAbove30NoDelay,
            {{0, 1, 1, 31}, {1, 2, 1, 30}, {2, 3, 1, 31}, {3, 4, 1, 30}, {4, 5, 1, 31}, {5, 6, 1, 30}},
            {{K::TempAbove, true, 0, 31}}},
        Case{"flapping_shorter_than_the_delay_raises_none", kTempAbove30,
            {{0, 50, 1, 31}, {50, 51, 1, 29}, {51, 101, 1, 31}, {101, 102, 1, 29}}, {}},
        Case{"below_raised_and_cleared_a_degree_above", kTempBelow5, {{0, 30, 1, 4}, {30, 40, 1, 5}, {40, 41, 1, 6}},
            {{K::TempBelow, true, 20, 4}, {K::TempBelow, false, 40, 6}}},
        Case{"humidity_above_clears_two_percent_inside", kHumAbove70,
            {{0, 20, 1, 20, 71}, {20, 30, 1, 20, 69}, {30, 31, 1, 20, 68}},
            {{K::HumAbove, true, 10, 71}, {K::HumAbove, false, 30, 68}}},
        Case{"humidity_below", kHumBelow30, {{0, 20, 1, 20, 29}, {20, 30, 1, 20, 31}, {30, 31, 1, 20, 32}},
            {{K::HumBelow, true, 10, 29}, {K::HumBelow, false, 30, 32}}},
        Case{"off_until_set", AlarmSettings{}, {{0, 200, 1, 50, 99}, {200, 300, 1, 0, 0}}, {}},
        Case{"a_gap_in_the_readings_starts_the_delay_again", kTempAbove30,
            {{0, 40, 1, 31}, {40, 80, 1, -1}, {80, 145, 1, 31}}, {{K::TempAbove, true, 140, 31}}}),
    CaseName);

// The value is seconds since the last reading: the last at 9 s raises at 39 s with 30, and the
// reading at 55 s clears with 46. In lost_twice the reading at 40 s restarts the count, so the
// second raise comes at 70 s.
INSTANTIATE_TEST_SUITE_P(Lost, SensorAlarmsTable,
    testing::Values(Case{"raised_after_30_s_without_a_reading_cleared_by_the_next", kLost,
                        {{0, 10, 1}, {10, 55, 1, -1}, {55, 56, 1}},
                        {{K::SensorLost, true, 39, 30}, {K::SensorLost, false, 55, 46}}},
        Case{"a_gap_shorter_than_that_is_nothing", kLost, {{0, 10, 1}, {10, 38, 1, -1}, {38, 50, 1}}, {}},
        Case{"never_seen_is_not_lost", kLost, {{0, 100, 1, -1}}, {}},
        Case{"lost_twice", kLost, {{0, 1, 1}, {1, 40, 1, -1}, {40, 41, 1}, {41, 80, 1, -1}},
            {{K::SensorLost, true, 30, 30}, {K::SensorLost, false, 40, 40}, {K::SensorLost, true, 70, 30}}}),
    CaseName);

// Heating (Ton 18 < Toff 22) unless a case says otherwise: the temperature
// should rise while the output is on.
INSTANTIATE_TEST_SUITE_P(Output, SensorAlarmsTable,
    testing::Values(Case{"held_still_for_30_min", kOutput, {{0, 35 * kMin, 10, 17, 45, true}},
                        {{K::OutputNotWorking, true, 30 * kMin, 17}}},
        Case{"moving_the_wrong_way", kOutput,
            {{0, 10 * kMin, 10, 17, 45, true}, {10 * kMin, 20 * kMin, 10, 16, 45, true},
                {20 * kMin, 31 * kMin, 10, 15, 45, true}},
            {{K::OutputNotWorking, true, 30 * kMin, 15}}},
        Case{"moving_the_right_way_slowly", kOutput,
            {{0, 20 * kMin, 10, 15, 45, true}, {20 * kMin, 40 * kMin, 10, 16, 45, true},
                {40 * kMin, 60 * kMin, 10, 17, 45, true}},
            {}},
        Case{"stuck_then_moving_clears", kOutput,
            {{0, 31 * kMin, 10, 17, 45, true}, {31 * kMin, 32 * kMin, 10, 18, 45, true}},
            {{K::OutputNotWorking, true, 30 * kMin, 17}, {K::OutputNotWorking, false, 31 * kMin, 18}}},
        Case{"output_off_clears", kOutput,
            {{0, 31 * kMin, 10, 17, 45, true}, {31 * kMin, 32 * kMin, 10, 17, 45, false}},
            {{K::OutputNotWorking, true, 30 * kMin, 17}, {K::OutputNotWorking, false, 31 * kMin, 17}}},
        Case{"active_low_pin_is_on_when_low", kOutput, {{0, 31 * kMin, 10, 17, 45, true, false}},
            {{K::OutputNotWorking, true, 30 * kMin, 17}}},
        Case{"cooling_while_the_temperature_climbs", kOutput,
            {{0, 15 * kMin, 10, 31, 45, true}, {15 * kMin, 31 * kMin, 10, 32, 45, true}},
            {{K::OutputNotWorking, true, 30 * kMin, 32}}, 30, 26},
        Case{"cooling_that_works", kOutput,
            {{0, 15 * kMin, 10, 31, 45, true}, {15 * kMin, 40 * kMin, 10, 29, 45, true}}, {}, 30, 26},
        // The temperature is past its off threshold, so the humidity holds
        // the output on: it is the value that should move (up).
        Case{"humidity_drives_it", kOutput, {{0, 31 * kMin, 10, 25, 35, true}},
            {{K::OutputNotWorking, true, 30 * kMin, 35}}},
        Case{"off_until_set", AlarmSettings{}, {{0, 40 * kMin, 10, 17, 45, true}}, {}}),
    CaseName);

// With no delay one hot reading raises at once; the clear that new settings cause is stamped with
// the time given to SetSettings, 5 s later, not with the reading's time.
TEST(SensorAlarms, TurningAnAlarmOffClearsItIfStanding)
{
    SensorAlarms alarms(kTempAbove30NoDelay);
    StatusReport hot;
    hot.Temp = 35;
    ASSERT_EQ(alarms.Reading(kStartMs, hot).size(), 1u);
    EXPECT_TRUE(alarms.AnyStanding());
    const std::vector<AlarmEvent> events = alarms.SetSettings(AlarmSettings{}, kStartMs + 5000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (AlarmEvent{K::TempAbove, false, kStartMs + 5000, 35, 30, AlarmUnit::Celsius}));
    EXPECT_FALSE(alarms.AnyStanding());
}

// Every kind's word maps back to that kind, and a word that names no kind gives none.
TEST(AlarmKind, WordsGoBothWays)
{
    for (const AlarmKind kind : kAlarmKinds)
        EXPECT_EQ(AlarmKindFromWord(AlarmKindWord(kind)), kind);
    EXPECT_FALSE(AlarmKindFromWord("temperature").has_value());
}
} // namespace
