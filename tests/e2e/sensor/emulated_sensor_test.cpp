#include "emulated_sensor.h"

#include <gtest/gtest.h>

namespace {

sBaseCmd SettingsCommandRecord(std::uint8_t ton, std::uint8_t toff, std::int8_t toffs, std::uint8_t hon,
    std::uint8_t hoff, bool actLevel, std::uint8_t dispTime)
{
    return EncodeSettingsCommand({.Toffs = toffs,
        .DispTime = dispTime,
        .Ton = ton,
        .Toff = toff,
        .Hon = hon,
        .Hoff = hoff,
        .ActLevel = actLevel});
}

StatusReport Decoded(const sBaseCmd& record)
{
    const std::optional<StatusReport> report = DecodeStatusReport(record);
    EXPECT_TRUE(report.has_value());
    return report.value_or(StatusReport{});
}

void Send(EmulatedSensor& sensor, const sBaseCmd& record)
{
    sensor.ReceiveSetFeature(reinterpret_cast<const std::uint8_t*>(&record), sBaseCmd::kSize);
}

TEST(EmulatedSensor, StatusReportCarriesReadingsAndSettingsAtTheirPositions)
{
    EmulatedSensor sensor;
    sensor.Set(EmulatedSensor::Field::Hum, 61);
    sensor.Set(EmulatedSensor::Field::Temp, 200);
    sensor.Set(EmulatedSensor::Field::Toffs, -5);
    const std::optional<sBaseCmd> report = sensor.AnswerGetFeature();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->ComID, kComStatus);
    EXPECT_EQ(Decoded(*report),
        (StatusReport{.Hum = 61,
            .Temp = 200,
            .Toffs = -5,
            .Ton = 25,
            .Toff = 22,
            .Hon = 70,
            .Hoff = 60,
            .ActLevel = false,
            .LevelOut = Decoded(*report).LevelOut,
            .DispTime = 3}));
    EXPECT_EQ(report->Marker, sBaseCmd::kMarker);
    for (std::size_t i = 11; i < 31; ++i)
        EXPECT_EQ((*report)[i], 0) << "byte " << i;
}

TEST(EmulatedSensor, SettingsCommandIsStoredAndReportedAtTheReportPositions)
{
    EmulatedSensor sensor;
    Send(sensor, SettingsCommandRecord(30, 28, -5, 80, 75, true, 9));
    EXPECT_EQ(DecodeSettingsCommand(*sensor.LastSettingsCommand()).Toffs, -5);
    EXPECT_EQ(Decoded(sensor.CurrentReport()).KeptSettings(),
        (Settings{.Toffs = -5, .DispTime = 9, .Ton = 30, .Toff = 28, .Hon = 80, .Hoff = 75, .ActLevel = true}));
    EXPECT_EQ(sensor.Count().SettingsCommands, 1);
}

TEST(EmulatedSensor, OnlyMarkedSettingsCommandsChangeSettings)
{
    EmulatedSensor sensor;
    sBaseCmd request;
    request.ComID = kComStatus;
    request[1] = 44; // where a settings command carries Ton
    Send(sensor, request);
    sBaseCmd unmarked = SettingsCommandRecord(44, 40, 0, 50, 40, 1, 5);
    unmarked.Marker = 0;
    Send(sensor, unmarked);
    EXPECT_EQ(Decoded(sensor.CurrentReport()).Ton, 25);
    EXPECT_EQ(sensor.Count().SetReports, 2);
    EXPECT_EQ(sensor.Count().SettingsCommands, 0);
    EXPECT_FALSE(sensor.LastSettingsCommand());
    ASSERT_TRUE(sensor.LastReceived());
    EXPECT_EQ(sensor.LastReceived()->Marker, 0);
}

struct LevelCase {
    const char* Name;
    int Temp, Hum, Ton, Toff, Hon, Hoff, ActLevel;
    int LevelOut;
};

class EmulatedSensorLevel : public ::testing::TestWithParam<LevelCase> { };

TEST_P(EmulatedSensorLevel, FollowsReadingsAndSettings)
{
    const LevelCase& c = GetParam();
    EmulatedSensor sensor;
    Send(sensor,
        SettingsCommandRecord(static_cast<std::uint8_t>(c.Ton), static_cast<std::uint8_t>(c.Toff), 0,
            static_cast<std::uint8_t>(c.Hon), static_cast<std::uint8_t>(c.Hoff), static_cast<std::uint8_t>(c.ActLevel),
            5));
    sensor.Set(EmulatedSensor::Field::Temp, c.Temp);
    sensor.Set(EmulatedSensor::Field::Hum, c.Hum);
    EXPECT_EQ(Decoded(sensor.CurrentReport()).LevelOut, c.LevelOut);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmulatedSensorLevel,
    ::testing::Values(LevelCase{"CoolingOnAtThreshold", 30, 10, 30, 25, 90, 80, 1, 1},
        LevelCase{"CoolingBelowOffIsOff", 24, 10, 30, 25, 90, 80, 1, 0},
        LevelCase{"HeatingOnWhenCold", 5, 10, 10, 20, 90, 80, 1, 1},
        LevelCase{"HumidityAloneSwitchesOn", 24, 95, 30, 25, 90, 80, 1, 1},
        LevelCase{"ActiveLowInverts", 30, 10, 30, 25, 90, 80, 0, 0},
        LevelCase{"ActiveLowIdleIsHigh", 24, 10, 30, 25, 90, 80, 0, 1}),
    [](const ::testing::TestParamInfo<LevelCase>& c) { return std::string(c.param.Name); });

TEST(EmulatedSensor, LevelKeepsItsStateBetweenThresholds)
{
    EmulatedSensor sensor; // temperature switch: on at >= 25, off at <= 22, active low
    sensor.Set(EmulatedSensor::Field::Hum, 10);
    sensor.Set(EmulatedSensor::Field::Temp, 26);
    EXPECT_EQ(Decoded(sensor.CurrentReport()).LevelOut, 0);
    sensor.Set(EmulatedSensor::Field::Temp, 23);
    EXPECT_EQ(Decoded(sensor.CurrentReport()).LevelOut, 0);
    sensor.Set(EmulatedSensor::Field::Temp, 22);
    EXPECT_EQ(Decoded(sensor.CurrentReport()).LevelOut, 1);
    sensor.Set(EmulatedSensor::Field::Temp, 24);
    EXPECT_EQ(Decoded(sensor.CurrentReport()).LevelOut, 1);
}

TEST(EmulatedSensor, StallsCountDownPerKind)
{
    EmulatedSensor sensor;
    sensor.StallNextGets(2);
    sensor.StallNextSets(1);
    EXPECT_FALSE(sensor.AnswerGetFeature());
    EXPECT_TRUE(sensor.StallSetFeature());
    EXPECT_FALSE(sensor.StallSetFeature());
    EXPECT_FALSE(sensor.AnswerGetFeature());
    EXPECT_TRUE(sensor.AnswerGetFeature());
    EXPECT_EQ(sensor.Count().StalledGets, 2);
    EXPECT_EQ(sensor.Count().StalledSets, 1);
    EXPECT_EQ(sensor.Count().GetReports, 1);
}

TEST(EmulatedSensor, WrongMarkerAndShortDataAreReportedAsGiven)
{
    EmulatedSensor sensor;
    sensor.Set(EmulatedSensor::Field::Marker, 0x1AB); // modulo 256
    EXPECT_EQ(sensor.CurrentReport().Marker, 0xAB);
    sensor.Set(EmulatedSensor::Field::Marker, 0);
    EXPECT_EQ(sensor.CurrentReport().Marker, 0);
    const std::uint8_t shortData[3] = {kComSettings, 1, 2};
    sensor.ReceiveSetFeature(shortData, sizeof(shortData));
    EXPECT_EQ(sensor.Count().SettingsCommands, 0); // padded with zeros: no marker
    EXPECT_EQ((*sensor.LastReceived())[2], 2);
    EXPECT_EQ((*sensor.LastReceived())[3], 0);
}

TEST(EmulatedSensor, FieldNamesAndHex)
{
    EXPECT_EQ(EmulatedSensor::FieldByName("disptime"), EmulatedSensor::Field::DispTime);
    EXPECT_FALSE(EmulatedSensor::FieldByName("levelout")); // follows the settings, not settable
    sBaseCmd r;
    r.ComID = 3;
    EXPECT_EQ(RecordToHex(r), "03" + std::string(60, '0') + "ab");
}

} // namespace
