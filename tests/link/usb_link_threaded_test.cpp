#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "auto_lock.h"
#include "base_cmd.h"
#include "fake_link_timing.h"
#include "link_rig.h"
#include "log_capture.h"

// The link with its real worker thread; the test thread plays the UI thread.
// Meant to be run under ThreadSanitizer too.
namespace {

// Spins (yielding) until the condition holds; false after a generous
// deadline, so a broken worker fails the test instead of hanging it.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// One window tick: a command out, every report in.
int Tick(MJvUSB& link, std::uint8_t comId)
{
    MAutoLock lock(link.DeviceLock());
    if (sBaseCmd* slot = link.OutQueue().Push()) {
        *slot = sBaseCmd();
        slot->ComID = comId;
    }
    int reports = 0;
    while (link.InQueue().Count.load() > 0) {
        const sBaseCmd* slot = link.InQueue().Pop();
        if (!slot)
            break;
        const sBaseCmd report = *slot;
        EXPECT_EQ(report.ComID, kComStatus);
        EXPECT_EQ(report.Marker, sBaseCmd::kMarker);
        ++reports;
    }
    return reports;
}

TEST(UsbLinkThreadedTest, WorkerAndWindowShareQueuesThroughPlugAndUnplug)
{
    LogCapture log;
    RushedLinkTiming timing;
    LinkRig rig(timing);
    auto sensor = rig.PlugSensor();
    MJvUSB& link = rig.MakeLink(MJvUSB::WorkerMode::Thread);
    rig.Run();
    ASSERT_TRUE(link.IsConnected());

    int reports = 0;
    for (int tick = 0; tick < 40; ++tick) {
        reports += Tick(link, tick % 2 == 0 ? kComStatus : kComSettings);
        // Sent or, while the sensor is away, dropped.
        ASSERT_TRUE(WaitUntil([&link] { return link.OutQueue().Count.load() == 0; })) << "tick " << tick;
        if (tick % 10 == 5) {
            rig.Unplug("sim:sensor0");
            rig.Run();
            EXPECT_FALSE(link.IsConnected());
            rig.Replug(sensor);
            rig.Run();
            EXPECT_TRUE(link.IsConnected());
        }
    }
    ASSERT_TRUE(WaitUntil([&link] { return link.InQueue().Count.load() > 0; }));
    reports += Tick(link, kComStatus);

    EXPECT_GT(reports, 0);
    EXPECT_FALSE(sensor->ReceivedCommands().empty());
    for (const sBaseCmd& command : sensor->ReceivedCommands())
        EXPECT_EQ(command.Marker, sBaseCmd::kMarker);
}

TEST(UsbLinkThreadedTest, SensorVanishingMidTransferIsForgotten)
{
    LogCapture log;
    RushedLinkTiming timing;
    LinkRig rig(timing);
    auto sensor = rig.PlugSensor();
    MJvUSB& link = rig.MakeLink(MJvUSB::WorkerMode::Thread);
    rig.Run();
    ASSERT_TRUE(link.IsConnected());

    // The worker itself pulls the sensor, inside its next transfer.
    sensor->OnNextTransfer([&rig] { rig.Unplug("sim:sensor0"); });
    ASSERT_TRUE(WaitUntil([&rig] { return rig.Loop.PendingCount() > 0; }));
    rig.Run();

    EXPECT_FALSE(link.IsConnected());
    const auto texts = log.Texts(LogSource::Link);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "DeviceUnplug Sotra Sens"), texts.end());
    rig.Replug(sensor);
    rig.Run();
    EXPECT_TRUE(link.IsConnected());
    {
        MAutoLock lock(link.DeviceLock());
        link.InQueue().Clear();
    }
    EXPECT_TRUE(WaitUntil([&link] { return link.InQueue().Count.load() > 0; }));
}

// Moves on at once except in the pause after a failed attempt, which lasts
// until the link stops.
class StuckRetryTiming final : public LinkTiming {
public:
    double Now() override { return rushed_.Now(); }
    void Pause(int ms, const StopSignal* stop) override
    {
        if (ms != 50 || !stop) {
            rushed_.Pause(ms, stop);
            return;
        }
        InRetryPause.store(true);
        stop->WaitFor(std::chrono::hours(1));
    }

    std::atomic<bool> InRetryPause{false};

private:
    RushedLinkTiming rushed_;
};

TEST(UsbLinkThreadedTest, StoppingWakesTheWorkerFromItsRetryPause)
{
    LogCapture log;
    StuckRetryTiming timing;
    LinkRig rig(timing);
    auto sensor = rig.PlugSensor();
    sensor->FailNextTransfers(1'000'000);
    rig.MakeLink(MJvUSB::WorkerMode::Thread);
    rig.Run();
    ASSERT_TRUE(WaitUntil([&timing] { return timing.InRetryPause.load(); }));

    // Returns only if Stopping ends the pause: it would last an hour.
    rig.DestroyLink();

    EXPECT_EQ(sensor->ReadCount(), 1); // no attempt after the link stopped
}

} // namespace
