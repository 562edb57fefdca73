// The record layouts, checked byte for byte against the sensor's wire maps:
// literal positions here on purpose, so a slip in the layout table shows.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "settings.h"
#include "status_report.h"

namespace {

std::array<std::uint8_t, 32> Bytes(const sBaseCmd& record)
{
    std::array<std::uint8_t, 32> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = record[i];
    return bytes;
}

sBaseCmd Record(std::initializer_list<std::uint8_t> head)
{
    sBaseCmd record;
    std::size_t i = 0;
    for (std::uint8_t b : head)
        record[i++] = b;
    return record;
}

} // namespace

TEST(SettingsCommand, PacksTonToffToffsHonHoffActLevelDispTimeIntoBytes1To7)
{
    const Settings settings{.Toffs = -5, .DispTime = 7, .Ton = 20, .Toff = 25, .Hon = 60, .Hoff = 70, .ActLevel = true};
    std::array<std::uint8_t, 32> expected{};
    expected = {3, 20, 25, 0xFB, 60, 70, 1, 7};
    expected[31] = 0xAB;
    EXPECT_EQ(Bytes(EncodeSettingsCommand(settings)), expected);
    EXPECT_EQ(DecodeSettingsCommand(EncodeSettingsCommand(settings)), settings);

    const Settings inactive{.Toffs = 5, .DispTime = 1, .ActLevel = false};
    const sBaseCmd command = EncodeSettingsCommand(inactive);
    EXPECT_EQ(command[3], 0x05);
    EXPECT_EQ(command[6], 0);
    EXPECT_EQ(command[7], 1);
}

TEST(StatusReport, ReadsBytes1To10InTheReportOrder)
{
    const sBaseCmd record = Record({2, 45, 22, 0xFE, 10, 50, 30, 90, 7, 1, 5, 99, 99});
    const auto report = DecodeStatusReport(record);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->Hum, 45);
    EXPECT_EQ(report->Temp, 22);
    EXPECT_EQ(report->Toffs, -2);
    EXPECT_EQ(report->Ton, 10);
    EXPECT_EQ(report->Toff, 50);
    EXPECT_EQ(report->Hon, 30);
    EXPECT_EQ(report->Hoff, 90);
    EXPECT_TRUE(report->ActLevel); // any non-zero byte
    EXPECT_TRUE(report->LevelOut);
    EXPECT_EQ(report->DispTime, 5);
    EXPECT_EQ(report->KeptSettings(),
        (Settings{.Toffs = -2, .DispTime = 5, .Ton = 10, .Toff = 50, .Hon = 30, .Hoff = 90, .ActLevel = true}));

    // Encoding writes the same places and nothing past byte 10 but the marker.
    StatusReport back = *report;
    std::array<std::uint8_t, 32> expected{};
    expected = {2, 45, 22, 0xFE, 10, 50, 30, 90, 1, 1, 5};
    expected[31] = 0xAB;
    EXPECT_EQ(Bytes(EncodeStatusReport(back)), expected);
    EXPECT_EQ(DecodeStatusReport(EncodeStatusReport(back)), back);
}

TEST(StatusReport, OnlyComId2IsAStatusReport)
{
    for (std::uint8_t comId : std::initializer_list<std::uint8_t>{0, 1, 3, 0xAB, 0xFF})
        EXPECT_FALSE(DecodeStatusReport(Record({comId, 45, 22})).has_value()) << int(comId);
}

TEST(StatusRequest, IsComId2WithZerosAndTheMarker)
{
    std::array<std::uint8_t, 32> expected{};
    expected[0] = 2;
    expected[31] = 0xAB;
    EXPECT_EQ(Bytes(MakeStatusRequest()), expected);
}

TEST(SettingByte, TruncatesTowardZeroAndKeepsTheLow8Bits)
{
    struct Case {
        double value;
        std::uint8_t byte;
    };
    const Case cases[] = {
        {0.0, 0},
        {5.9, 5},
        {-5.0, 0xFB},
        {-5.7, 0xFB},
        {-0.9, 0},
        {50.0, 50},
        {255.0, 255},
        {256.0, 0},
        {300.0, 44},
        {std::nan(""), 0},
        {1e300, 0xFF},
        {-1e300, 0x00},
        {std::numeric_limits<double>::infinity(), 0xFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingByte(c.value), c.byte) << c.value;
}
