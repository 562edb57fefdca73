// The calls through which the window hands commands to the worker and takes
// its reports: each does its whole step under DeviceLock.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "auto_lock.h"
#include "fake_link_timing.h"
#include "link_rig.h"
#include "settings.h"
#include "status_report.h"

namespace {

class UsbLinkCourierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig_.PlugSensor();
        rig_.MakeLink();
        rig_.Run();
    }

    // The oldest command waiting for the worker, taken as the worker takes it.
    sBaseCmd PopCommand()
    {
        MAutoLock lock(rig_.Link().DeviceLock());
        EXPECT_GT(rig_.Link().OutQueue().Count.load(), 0);
        const sBaseCmd* slot = rig_.Link().OutQueue().Pop();
        return slot ? *slot : sBaseCmd();
    }

    void PushReport(const sBaseCmd& record)
    {
        MAutoLock lock(rig_.Link().DeviceLock());
        if (sBaseCmd* slot = rig_.Link().InQueue().Push())
            *slot = record;
    }

    FakeLinkTiming timing_;
    LinkRig rig_{timing_};
};

TEST_F(UsbLinkCourierTest, SettingsGoOutWholeAndEmptyInQueue)
{
    PushReport(EncodeStatusReport({.Temp = 20}));
    const Settings settings{.Toffs = -5, .DispTime = 7, .Ton = 30, .Toff = 25, .Hon = 80, .Hoff = 70, .ActLevel = true};
    ASSERT_TRUE(rig_.Link().QueueSettings(settings));

    EXPECT_EQ(rig_.Link().InQueue().Count.load(), 0);
    EXPECT_FALSE(rig_.Link().TakeRecord().has_value());
    const sBaseCmd sent = PopCommand();
    EXPECT_EQ(sent.ComID, kComSettings);
    EXPECT_EQ(DecodeSettingsCommand(sent), settings);
}

TEST_F(UsbLinkCourierTest, OneStatusRequestAtATimeInAFreshRecord)
{
    // Leave stale bytes in the slot the next push hands out.
    ASSERT_TRUE(rig_.Link().QueueSettings({.Toffs = -1, .DispTime = 0x55, .Ton = 0x55}));
    {
        MAutoLock lock(rig_.Link().DeviceLock());
        rig_.Link().OutQueue().Clear();
    }

    EXPECT_TRUE(rig_.Link().RequestStatus());
    EXPECT_FALSE(rig_.Link().RequestStatus()); // one waits already
    EXPECT_EQ(rig_.Link().OutQueue().Count.load(), 1);
    const sBaseCmd request = PopCommand();
    std::array<std::uint8_t, 32> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = request[i];
    std::array<std::uint8_t, 32> expected{};
    expected[0] = kComStatus;
    expected[31] = 0xAB;
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(rig_.Link().RequestStatus());
}

TEST_F(UsbLinkCourierTest, RecordsAreTakenOldestFirst)
{
    EXPECT_FALSE(rig_.Link().TakeRecord().has_value());
    PushReport(EncodeStatusReport({.Temp = 20}));
    PushReport(EncodeStatusReport({.Temp = 21}));
    const auto first = rig_.Link().TakeRecord();
    const auto second = rig_.Link().TakeRecord();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Status->Temp, 20);
    EXPECT_EQ(second->Status->Temp, 21);
    EXPECT_FALSE(rig_.Link().TakeRecord().has_value());
}

} // namespace
