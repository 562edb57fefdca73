// When the LEVEL output will switch next, from the recent slope.

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level_readings.h"
#include "switch_estimate.h"
#include "time_units.h"

namespace {
using level_test::At;

struct Kept {
    std::uint8_t Ton, Toff, Hon, Hoff;
    bool ActLevel = true;
};

// Cooling: on at 30 °C and above, off at 25 °C and below; humidity's switch
// never acts (on at 99 %, off at 0 %).
constexpr Kept kCooling{30, 25, 99, 0};

// A reading a second for `seconds` seconds; value(s) gives temperature and
// humidity at second s, out whether the sensor reported the output on.
std::vector<TimedReading> Ramp(int seconds, const Kept& kept, const std::function<int(int)>& temp,
    const std::function<int(int)>& hum, const std::function<bool(int)>& out)
{
    std::vector<TimedReading> readings;
    for (int s = 0; s < seconds; ++s) {
        TimedReading r;
        r.TimeMs = At(s);
        r.Report.Temp = static_cast<std::uint8_t>(temp(s));
        r.Report.Hum = static_cast<std::uint8_t>(hum(s));
        r.Report.Ton = kept.Ton;
        r.Report.Toff = kept.Toff;
        r.Report.Hon = kept.Hon;
        r.Report.Hoff = kept.Hoff;
        r.Report.ActLevel = kept.ActLevel;
        r.Report.LevelOut = out(s);
        r.Report.DispTime = 4;
        readings.push_back(r);
    }
    return readings;
}

int Humid(int)
{
    return 52;
}
// Deterministic noise of ±1, uncorrelated with time.
int Noise(int s)
{
    return static_cast<int>((s * 7919L) % 3) - 1;
}

struct EstimateCase {
    std::string Name;
    std::vector<TimedReading> Readings;
    std::optional<double> ExpectedInS; // seconds after the last reading; none: no estimate
    bool TurnsOn = false;
    HistoryChannel Follows = HistoryChannel::Temperature;
};

class EstimateTable : public testing::TestWithParam<EstimateCase> { };

TEST_P(EstimateTable, EstimatesTheNextSwitch)
{
    const EstimateCase& c = GetParam();
    const std::int64_t nowMs = c.Readings.back().TimeMs + 400;
    const std::optional<SwitchEstimate> estimate = EstimateNextSwitch(c.Readings, nowMs);
    if (!c.ExpectedInS) {
        EXPECT_EQ(estimate, std::nullopt);
        return;
    }
    ASSERT_TRUE(estimate.has_value());
    // Whole-degree readings: the fitted line sits half a degree from the
    // true one, so a minute a degree allows ±30 s.
    EXPECT_NEAR(static_cast<double>(estimate->AtMs - nowMs) / 1000.0, *c.ExpectedInS, 30);
    EXPECT_EQ(estimate->TurnsOn, c.TurnsOn);
    EXPECT_EQ(estimate->Follows, c.Follows);
}

// A degree a minute. Rising from 20 °C over 6 min: 25.5 °C fitted now, 30
// reached 4.5 min later. Falling from 34 °C (on since): 28.5 °C now, 25 in 3.5 min.
int Rising(int s)
{
    return 20 + s / 60;
}
int Falling(int s)
{
    return 34 - s / 60;
}

INSTANTIATE_TEST_SUITE_P(Cases, EstimateTable,
    testing::Values(
        EstimateCase{"rising_turns_on", Ramp(360, kCooling, Rising, Humid, [](int) { return false; }), 270, true},
        EstimateCase{"falling_turns_off", Ramp(360, kCooling, Falling, Humid, [](int) { return true; }), 210, false},
        EstimateCase{"noisy_falling",
            Ramp(
                360, kCooling, [](int s) { return Falling(s) + Noise(s); }, Humid, [](int) { return true; }),
            210, false},
        EstimateCase{"flat",
            Ramp(
                360, kCooling, [](int) { return 27; }, Humid, [](int) { return true; }),
            std::nullopt},
        EstimateCase{"noisy_flat",
            Ramp(
                360, kCooling, [](int s) { return 27 + Noise(s); }, Humid, [](int) { return true; }),
            std::nullopt},
        // On and warming: a cooler losing ground never switches off.
        EstimateCase{"moving_away",
            Ramp(
                360, kCooling, [](int s) { return 30 + s / 60; }, Humid, [](int) { return true; }),
            std::nullopt},
        // Active-low: the pin is high while cooling is off, and drops at 30 °C.
        EstimateCase{"polarity_inverted", Ramp(360, {30, 25, 99, 0, false}, Rising, Humid, [](int) { return true; }),
            270, false},
        // A humidifier (on at 40 % and below, off at 45 % and above), humidity
        // rising from 38 %: 42.5 % fitted after 5 min, 45 % in 2.5 min.
        EstimateCase{"humidity",
            Ramp(
                300, {50, 50, 40, 45}, [](int) { return 21; }, [](int s) { return 38 + s / 60; },
                [](int) { return true; }),
            150, false, HistoryChannel::Humidity},
        // The output on with both switches below their thresholds: another
        // rule than the one the estimate follows.
        EstimateCase{
            "output_unexplained", Ramp(360, {40, 35, 99, 0}, Rising, Humid, [](int) { return true; }), std::nullopt},
        // Too few readings for a slope.
        EstimateCase{"too_short", Ramp(20, kCooling, Rising, Humid, [](int) { return false; }), std::nullopt}),
    [](const testing::TestParamInfo<EstimateCase>& param) { return param.param.Name; });

TEST(SwitchEstimate, NoneFromOldReadings)
{
    const auto readings = Ramp(360, kCooling, Rising, Humid, [](int) { return false; });
    EXPECT_TRUE(EstimateNextSwitch(readings, readings.back().TimeMs + 1000).has_value());
    EXPECT_EQ(EstimateNextSwitch(readings, readings.back().TimeMs + 3000), std::nullopt);
}

TEST(SwitchEstimate, FollowsTheSettingsFromTheirLastChange)
{
    // Cooling set to 40/35 °C until 200 s (off, 34 °C falling), then to
    // 30/25 °C: 31 °C then, on since, off at 25 °C as in "falling_turns_off".
    auto readings = Ramp(360, kCooling, Falling, Humid, [](int s) { return s >= 200; });
    for (int s = 0; s < 200; ++s) {
        readings[static_cast<std::size_t>(s)].Report.Ton = 40;
        readings[static_cast<std::size_t>(s)].Report.Toff = 35;
    }
    const std::int64_t nowMs = readings.back().TimeMs + 400;
    const std::optional<SwitchEstimate> estimate = EstimateNextSwitch(readings, nowMs);
    ASSERT_TRUE(estimate.has_value());
    EXPECT_NEAR(static_cast<double>(estimate->AtMs - nowMs) / 1000.0, 210, 30);
    EXPECT_FALSE(estimate->TurnsOn);
}

TEST(SwitchEstimate, SaysItInWords)
{
    const std::int64_t now = At(0);
    EXPECT_EQ(SwitchEstimateText({now + 6 * kMsPerMinute + 10 * kMsPerSecond, false}, now),
        "выключится примерно через 6 мин");
    EXPECT_EQ(SwitchEstimateText({now + 20'000, true}, now), "включится меньше чем через минуту");
    EXPECT_EQ(SwitchEstimateText({now + 3 * kMsPerHour, true}, now), "включится примерно через 3 ч");
}
} // namespace

namespace {
TEST(SwitchEstimate, FromTheSessionHistoryOfTheSensorReadLast)
{
    const auto readings = Ramp(360, kCooling, Rising, Humid, [](int) { return false; });
    ReadingHistory history;
    // Another sensor read before, and a flat one: not mixed in.
    StatusReport other = readings.front().Report;
    other.Temp = 40;
    history.Append(readings.front().TimeMs - 1000, other, "usb-2-1");
    for (const TimedReading& r : readings)
        history.Append(r.TimeMs, r.Report, "usb-1-1.4");
    const std::int64_t nowMs = readings.back().TimeMs + 400;
    EXPECT_EQ(EstimateNextSwitch(history, nowMs), EstimateNextSwitch(readings, nowMs));
    ASSERT_TRUE(EstimateNextSwitch(history, nowMs).has_value());

    history.AppendGap(nowMs + 600);
    EXPECT_EQ(EstimateNextSwitch(history, nowMs + 600), std::nullopt);
}
} // namespace
