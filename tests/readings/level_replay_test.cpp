// Thresholds replayed on history through the sensor's own switching rule,
// and the check of the sensor's own settings against what its output did.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level_readings.h"
#include "level_replay.h"

namespace {
using level_test::At;

// Cooling by temperature (on at 25 °C and above, off at 23 °C and below);
// humidity's switch, on at 99 % and off at 0 %, never acts on these readings.
constexpr LevelThresholds kCooling{25, 23, 99, 0, true};

constexpr int kNone = -1;

// A reading a second from kT0 (temperature kNone: none that second), with
// the output as the sensor reported it and the settings it kept.
struct Second {
    int Temp;
    bool Out = false;
    LevelThresholds Kept = kCooling;
};

std::vector<TimedReading> Readings(const std::vector<Second>& seconds)
{
    std::vector<TimedReading> readings;
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        const Second& s = seconds[i];
        if (s.Temp == kNone)
            continue;
        TimedReading r;
        r.TimeMs = At(static_cast<double>(i));
        r.Report.Temp = static_cast<std::uint8_t>(s.Temp);
        r.Report.Hum = 52;
        r.Report.LevelOut = s.Out;
        r.Report.Ton = s.Kept.Ton;
        r.Report.Toff = s.Kept.Toff;
        r.Report.Hon = s.Kept.Hon;
        r.Report.Hoff = s.Kept.Hoff;
        r.Report.ActLevel = s.Kept.ActLevel;
        r.Report.Toffs = -2;
        r.Report.DispTime = 7;
        readings.push_back(r);
    }
    return readings;
}

std::vector<HistorySpan> Spans(const std::vector<std::pair<double, double>>& seconds)
{
    std::vector<HistorySpan> spans;
    for (const auto& [from, to] : seconds)
        spans.push_back({At(from), At(to)});
    return spans;
}

struct ReplayCase {
    std::string Name;
    std::vector<Second> Seconds;
    LevelThresholds Tried;
    std::vector<std::pair<double, double>> OnSpans; // seconds from kT0
    std::int64_t OnMs;
    int Switches;
};

class ReplayTable : public testing::TestWithParam<ReplayCase> { };

TEST_P(ReplayTable, GivesTheWouldBeOutput)
{
    const ReplayCase& c = GetParam();
    const auto readings = Readings(c.Seconds);
    const LevelReplay replay =
        ReplayThresholds(readings, c.Tried, At(0), At(static_cast<double>(c.Seconds.size()) - 1));
    EXPECT_EQ(replay.OnSpans, Spans(c.OnSpans));
    EXPECT_EQ(replay.Stats.OnMs, c.OnMs);
    EXPECT_EQ(replay.Stats.Switches, c.Switches);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayTable,
    testing::Values(
        // 24 lies in the band and keeps the state: off rising, on falling.
        ReplayCase{"cooling", {{22}, {24}, {25}, {24}, {23}, {22}}, kCooling, {{2, 4}}, 2000, 2},
        // Active-low: the pin is high while the switch is off.
        ReplayCase{"polarity_inverted", {{22}, {24}, {25}, {24}, {23}, {22}}, {25, 23, 99, 0, false}, {{0, 2}, {4, 5}},
            3000, 2},
        // Heating (on at 20 °C and below, off at 22 °C and above).
        ReplayCase{"heating", {{23}, {21}, {20}, {21}, {22}, {21}}, {20, 22, 99, 0, true}, {{2, 4}}, 2000, 2},
        // The output was on at the first reading, inside the band: the replay
        // starts from it instead of from both switches off.
        ReplayCase{"starting_on", {{24, true}, {24, true}, {23}, {24}}, kCooling, {{0, 2}}, 2000, 1},
        // After a gap the replay starts over from the output as it was then.
        ReplayCase{"gap_restarts_from_the_output", {{24}, {24}, {kNone}, {kNone}, {kNone}, {24, true}, {24, true}},
            kCooling, {{5, 6}}, 1000, 0},
        // Other thresholds than the sensor kept: the readings are what count.
        ReplayCase{"other_thresholds", {{22}, {24}, {25}, {24}, {23}, {22}}, {24, 22, 99, 0, true}, {{1, 5}}, 4000, 2},
        // The panel's thresholds hold over the whole range, whatever the
        // sensor kept inside it.
        ReplayCase{"threshold_change_inside_the_range",
            {{26, true}, {26, true}, {26, false, {30, 28, 99, 0, true}}, {26, false, {30, 28, 99, 0, true}}}, kCooling,
            {{0, 3}}, 3000, 0}),
    [](const testing::TestParamInfo<ReplayCase>& param) { return param.param.Name; });

TEST(Replay, ReadingsBeforeTheRangeSettleTheRuleButAreNotCounted)
{
    const auto readings = Readings({{25}, {24}, {24}, {23}, {22}});
    const LevelReplay replay = ReplayThresholds(readings, kCooling, At(1), At(4));
    EXPECT_EQ(replay.OnSpans, Spans({{1, 3}}));
    EXPECT_EQ(replay.Stats.OnMs, 2000);
    EXPECT_EQ(replay.Stats.OffMs, 1000);
    EXPECT_EQ(replay.Stats.Switches, 1);
}

struct CheckCase {
    std::string Name;
    std::vector<Second> Seconds;
    std::vector<std::pair<double, double>> Disagreements;
    int DisagreeingReadings;
};

class ReplayCheckTable : public testing::TestWithParam<CheckCase> { };

TEST_P(ReplayCheckTable, FindsWhereTheOutputDidOtherwise)
{
    const CheckCase& c = GetParam();
    const ReplayCheck check = CheckReplay(Readings(c.Seconds), At(0), At(static_cast<double>(c.Seconds.size()) - 1));
    EXPECT_EQ(check.Disagreements, Spans(c.Disagreements));
    EXPECT_EQ(check.DisagreeingReadings, c.DisagreeingReadings);
    EXPECT_EQ(check.Agrees(), c.Disagreements.empty());
}

constexpr LevelThresholds kWarmer{30, 28, 99, 0, true};

INSTANTIATE_TEST_SUITE_P(Cases, ReplayCheckTable,
    testing::Values(CheckCase{"agrees", {{22}, {24}, {25, true}, {24, true}, {23}, {22}}, {}, 0},
        // The sensor's thresholds changed at 2 s: 26 °C is above the old on
        // threshold and below the new off one.
        CheckCase{"threshold_change_inside_the_range",
            {{26, true}, {26, true}, {26, false, kWarmer}, {26, false, kWarmer}}, {}, 0},
        CheckCase{
            "polarity_inverted", {{22, true, {25, 23, 99, 0, false}}, {25, false, {25, 23, 99, 0, false}}}, {}, 0},
        // Another rule in the device: on for two seconds the rule knows no reason for.
        CheckCase{"another_rule", {{20}, {20}, {20, true}, {20, true}, {20}, {20}}, {{2, 4}}, 2},
        // The reading at 2 s (25 °C) was missed: the output's switch-on is
        // seen, its reason is not; the replay catches up at 23 °C.
        CheckCase{"missed_reading", {{22}, {24}, {kNone}, {24, true}, {23}}, {{3, 4}}, 1}),
    [](const testing::TestParamInfo<CheckCase>& param) { return param.param.Name; });
} // namespace
