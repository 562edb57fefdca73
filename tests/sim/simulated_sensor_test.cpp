#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base_cmd.h"
#include "feature_report.h"
#include "settings.h"
#include "simulated_sensor.h"
#include "status_report.h"

namespace {

constexpr std::uint8_t kUntouched = 0xEE;

std::vector<std::uint8_t> Read(SimulatedSensor& sensor)
{
    std::vector<std::uint8_t> report(kMinFeatureReportLength, 0);
    EXPECT_EQ(sensor.GetFeatureReport(report.data(), report.size()), static_cast<int>(report.size()));
    return report;
}

std::vector<std::uint8_t> SettingsReport(std::uint8_t ton, std::uint8_t toff, std::int8_t toffs, std::uint8_t hon,
    std::uint8_t hoff, std::uint8_t actLevel, std::uint8_t dispTime)
{
    const Settings settings{.Toffs = toffs,
        .DispTime = dispTime,
        .Ton = ton,
        .Toff = toff,
        .Hon = hon,
        .Hoff = hoff,
        .ActLevel = actLevel != 0};
    std::vector<std::uint8_t> report(kMinFeatureReportLength, 0);
    FrameRecord(EncodeSettingsCommand(settings), report.data(), report.size());
    return report;
}

TEST(SimulatedSensor, StatusReportIsFramedAtTheReportPositions)
{
    SimulatedSensor sensor;
    SensorState state;
    state.Hum = 61;
    state.Temp = 24;
    state.Toffs = -2;
    state.Ton = 30;
    state.Toff = 25;
    state.Hon = 80;
    state.Hoff = 70;
    state.ActLevel = 1;
    state.DispTime = 7;
    sensor.SetState(state);

    const auto report = Read(sensor);
    EXPECT_EQ(report[0], kReportId);
    const auto record = UnframeRecord(report.data(), report.size());
    ASSERT_TRUE(record.has_value());
    const auto decoded = DecodeStatusReport(*record);
    ASSERT_TRUE(decoded.has_value());
    StatusReport expected = sensor.State();
    EXPECT_EQ(*decoded, expected);
    EXPECT_EQ(decoded->Toffs, -2);
    EXPECT_FALSE(decoded->LevelOut);
}

TEST(SimulatedSensor, ReadFillsTheShorterOfReportAndBufferAndNothingMore)
{
    struct Case {
        std::uint16_t declared;
        std::size_t length; // the caller's buffer
        int returned;
    };
    const Case cases[] = {
        {33, 33, 33},
        {64, 64, 64},
        {64, 40, 40},
        {33, 64, 33},
        {16, 33, 16},
        {33, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "declared " << c.declared << ", buffer " << c.length);
        SimulatedSensor sensor;
        sensor.SetFeatureReportByteLength(c.declared);
        // Room behind the buffer shows any byte written past it.
        std::vector<std::uint8_t> memory(c.length + 16, kUntouched);
        memory[0] = kReportId;
        ASSERT_EQ(sensor.GetFeatureReport(memory.data(), c.length), c.returned);
        const auto n = static_cast<std::size_t>(c.returned);
        for (std::size_t k = kMinFeatureReportLength; k < n; ++k)
            EXPECT_EQ(memory[k], 0) << "byte " << k;
        for (std::size_t k = n; k < memory.size(); ++k)
            EXPECT_EQ(memory[k], kUntouched) << "byte " << k;
    }
}

TEST(SimulatedSensor, SettingsCommandIsStoredAndStatusRequestChangesNothing)
{
    SimulatedSensor sensor;
    ASSERT_EQ(sensor.SendFeatureReport(SettingsReport(30, 25, -5, 80, 70, 0, 9).data(), kMinFeatureReportLength), 33);
    const SensorState stored = sensor.State();
    EXPECT_EQ(stored.Ton, 30);
    EXPECT_EQ(stored.Toff, 25);
    EXPECT_EQ(stored.Toffs, -5);
    EXPECT_EQ(stored.Hon, 80);
    EXPECT_EQ(stored.Hoff, 70);
    EXPECT_EQ(stored.ActLevel, 0);
    EXPECT_EQ(stored.DispTime, 9);
    EXPECT_EQ(Read(sensor)[1 + 3], 0xFB); // the offset travels in record byte 3

    auto request = SettingsReport(1, 2, 3, 4, 5, 1, 7);
    request[1] = kComStatus;
    sensor.SendFeatureReport(request.data(), request.size());
    EXPECT_EQ(sensor.State().Ton, 30);

    const auto received = sensor.ReceivedCommands();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].ComID, kComSettings);
    EXPECT_EQ(DecodeSettingsCommand(received[0]).Toffs, -5);
    EXPECT_EQ(received[1].ComID, kComStatus);

    // Taking hands over what arrived so far, once.
    EXPECT_EQ(sensor.TakeReceivedCommands().size(), 2u);
    EXPECT_TRUE(sensor.TakeReceivedCommands().empty());
    sensor.SendFeatureReport(request.data(), request.size());
    const auto taken = sensor.TakeReceivedCommands();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].ComID, kComStatus);
    EXPECT_TRUE(sensor.ReceivedCommands().empty());
}

TEST(SimulatedSensor, MalformedTransfersFail)
{
    SimulatedSensor sensor;
    auto report = SettingsReport(30, 25, 0, 80, 70, 1, 5);
    EXPECT_EQ(sensor.SendFeatureReport(report.data(), 32), -1); // no room for the record
    report[0] = 1;
    EXPECT_EQ(sensor.SendFeatureReport(report.data(), report.size()), -1);
    EXPECT_EQ(sensor.GetFeatureReport(report.data(), report.size()), -1);
    EXPECT_TRUE(sensor.ReceivedCommands().empty());
    EXPECT_EQ(sensor.State().Ton, SensorState{}.Ton);
}

TEST(SimulatedSensor, WrongMarkerWhileSet)
{
    SimulatedSensor sensor;
    sensor.SetWrongMarker(true);
    EXPECT_NE(Read(sensor)[32], sBaseCmd::kMarker);
    sensor.SetWrongMarker(false);
    EXPECT_EQ(Read(sensor)[32], sBaseCmd::kMarker);
}

TEST(SimulatedSensor, InjectedFailuresAndTheNextTransferAction)
{
    SimulatedSensor sensor;
    std::vector<std::uint8_t> report(33, 0);
    int actions = 0;
    sensor.FailNextTransfers(2);
    sensor.OnNextTransfer([&] {
        ++actions;
        sensor.SetReading(40, 50); // may steer from inside
    });

    EXPECT_EQ(sensor.GetFeatureReport(report.data(), report.size()), -1);
    EXPECT_EQ(sensor.SendFeatureReport(report.data(), report.size()), -1);
    EXPECT_EQ(sensor.GetFeatureReport(report.data(), report.size()), 33);
    EXPECT_EQ(DecodeStatusReport(*UnframeRecord(report.data(), report.size()))->Temp, 40);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(sensor.ReadCount(), 2);
    EXPECT_EQ(sensor.WriteCount(), 1);
}

TEST(SimulatedSensor, LevelOutputFollowsThresholdsWithHysteresis)
{
    struct Step {
        std::uint8_t temp, hum, levelOut;
    };
    struct Case {
        const char* name;
        std::uint8_t ton, toff, hon, hoff, actLevel;
        std::vector<Step> steps;
    };
    // Thresholds at 255 keep a switch off for every reading below 255.
    const Case cases[] = {
        {"temperature rising switches on", 30, 25, 255, 255, 1,
            {{20, 0, 0}, {30, 0, 1}, {27, 0, 1}, {25, 0, 0}, {27, 0, 0}}},
        {"temperature falling switches on", 10, 20, 255, 255, 1, {{15, 0, 0}, {10, 0, 1}, {15, 0, 1}, {20, 0, 0}}},
        {"humidity rising switches on", 255, 255, 70, 60, 1, {{0, 65, 0}, {0, 70, 1}, {0, 65, 1}, {0, 60, 0}}},
        {"equal thresholds, no hysteresis", 25, 25, 255, 255, 1, {{24, 0, 0}, {25, 0, 1}, {24, 0, 0}}},
        {"either switch drives it", 30, 25, 70, 60, 1, {{30, 0, 1}, {30, 70, 1}, {25, 70, 1}, {25, 60, 0}}},
        {"active low inverts it", 30, 25, 255, 255, 0, {{20, 0, 1}, {30, 0, 0}, {25, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedSensor sensor;
        SensorState state = sensor.State();
        state.Ton = c.ton;
        state.Toff = c.toff;
        state.Hon = c.hon;
        state.Hoff = c.hoff;
        state.ActLevel = c.actLevel;
        state.Temp = c.steps.front().temp;
        state.Hum = c.steps.front().hum;
        sensor.SetState(state);
        for (const Step& step : c.steps) {
            sensor.SetReading(step.temp, step.hum);
            EXPECT_EQ(sensor.State().LevelOut, step.levelOut)
                << "at " << int{step.temp} << " C, " << int{step.hum} << " %";
            EXPECT_EQ(Read(sensor)[1 + 9], step.levelOut); // LevelOut, record byte 9
        }
    }
}

TEST(SimulatedSensor, SettingsChangeSwitchesTheOutputAtOnce)
{
    SimulatedSensor sensor;
    sensor.SetReading(30, 0);
    const auto cooling = SettingsReport(28, 25, 0, 255, 255, 1, 5);
    sensor.SendFeatureReport(cooling.data(), cooling.size());
    EXPECT_EQ(sensor.State().LevelOut, 1);
    const auto activeLow = SettingsReport(28, 25, 0, 255, 255, 0, 5);
    sensor.SendFeatureReport(activeLow.data(), activeLow.size());
    EXPECT_EQ(sensor.State().LevelOut, 0);
}

} // namespace
