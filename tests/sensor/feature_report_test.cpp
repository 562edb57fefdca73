#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "feature_report.h"
#include "status_report.h"

TEST(FeatureReport, NeedsTheReportIdAndAWholeRecord)
{
    EXPECT_EQ(kMinFeatureReportLength, 33u);
    EXPECT_FALSE(CanCarryRecord(0));
    EXPECT_FALSE(CanCarryRecord(32));
    EXPECT_TRUE(CanCarryRecord(33));
    EXPECT_TRUE(CanCarryRecord(65));
}

TEST(FeatureReport, FramingClearsTheBufferAndPutsTheRecordAfterReportId0)
{
    std::array<std::uint8_t, 40> report;
    report.fill(0x55);
    ASSERT_TRUE(FrameRecord(MakeStatusRequest(), report.data(), report.size()));
    EXPECT_EQ(report[0], 0);
    EXPECT_EQ(report[1], 2);
    EXPECT_EQ(report[32], 0xAB);
    for (std::size_t i = 33; i < report.size(); ++i)
        EXPECT_EQ(report[i], 0) << i;

    std::array<std::uint8_t, 32> tooShort;
    tooShort.fill(0x55);
    EXPECT_FALSE(FrameRecord(MakeStatusRequest(), tooShort.data(), tooShort.size()));
    EXPECT_EQ(tooShort[0], 0x55);
}

TEST(FeatureReport, AReceivedReportIsARecordOnlyWithTheMarkerInByte32)
{
    std::array<std::uint8_t, 33> report{};
    report[1] = 2;
    report[2] = 45;

    struct Case {
        std::uint8_t byte0;
        std::uint8_t byte32;
        std::size_t received;
        bool accepted;
    };
    const Case cases[] = {
        {0x00, 0xAB, 33, true}, {0x7F, 0xAB, 33, true}, // byte 0 is not examined
        {0x00, 0xAA, 33, false}, {0x00, 0x00, 33, false}, // no marker, no record
        {0x00, 0xAB, 32, false}, {0x00, 0xAB, 0, false}, // too short to hold one
    };
    for (const Case& c : cases) {
        report[0] = c.byte0;
        report[32] = c.byte32;
        const auto record = UnframeRecord(report.data(), c.received);
        EXPECT_EQ(record.has_value(), c.accepted) << int(c.byte0) << " " << int(c.byte32) << " " << c.received;
        if (record) {
            EXPECT_EQ(record->ComID, 2);
            EXPECT_EQ((*record)[1], 45);
        }
    }
    EXPECT_FALSE(UnframeRecord(nullptr, 33).has_value());
}
