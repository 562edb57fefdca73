#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_link_timing.h"
#include "link_rig.h"
#include "sensor_fleet.h"
#include "status_report.h"
#include "transfer_worker.h"

namespace {

HidDeviceInfo SensorAt(const std::string& path, const std::string& port, const std::string& serial = {})
{
    SimulatedSensor identity;
    HidDeviceInfo info = identity.Info();
    info.Path = path;
    info.PortId = port;
    info.Serial = serial;
    return info;
}

// A fleet on simulated sensors whose workers the test turns itself, on a
// clock that moves only when told.
class SensorFleetTest : public testing::Test {
protected:
    SensorFleet& MakeFleet()
    {
        fleet_ = std::make_unique<SensorFleet>(SensorFleet::WorkerMode::Manual, [this] { return unixNow_; });
        rig_.Run();
        return *fleet_;
    }

    // One second of the fleet's life: a tick, enough worker cycles for a
    // request to go out and its report to come back, and a tick to take it.
    void Second()
    {
        fleet_->Tick();
        for (TransferEndpoint* endpoint : fleet_->Endpoints()) {
            TransferWorker worker(*endpoint);
            for (int cycle = 0; cycle < 4; ++cycle)
                worker.Cycle(0);
        }
        fleet_->Tick();
        timing_.SetNowMs(static_cast<std::uint64_t>(timing_.NowMs()) + 1000);
        unixNow_ += 1.0;
    }

    const SensorSnapshot& Find(const std::vector<SensorSnapshot>& shots, const std::string& id)
    {
        const auto found = std::find_if(shots.begin(), shots.end(), [&](const auto& s) { return s.Id == id; });
        EXPECT_NE(found, shots.end()) << id;
        return *found;
    }

    FakeLinkTiming timing_;
    LinkRig rig_{timing_};
    std::unique_ptr<SensorFleet> fleet_;
    double unixNow_ = 1'700'000'000.0;
};

TEST_F(SensorFleetTest, HoldsEverySensorUnderItsPortAndReadsEachOnItsOwn)
{
    auto first = rig_.PlugLookAlike(SensorAt("sim:a", "usb-1-1.4", "A1"));
    auto second = rig_.PlugLookAlike(SensorAt("sim:b", "usb-1-2"));
    auto third = rig_.PlugLookAlike(SensorAt("sim:c", "")); // no port known: its path names it
    rig_.PlugMouse();
    first->SetReading(21, 41);
    second->SetReading(22, 42);
    third->SetReading(23, 43);
    MakeFleet();

    Second();

    const std::vector<SensorSnapshot> shots = fleet_->Snapshot();
    ASSERT_EQ(shots.size(), 3u);
    const struct {
        const char* Id;
        const char* Serial;
        int Temp;
        int Hum;
    } expected[] = {{"usb-1-1.4", "A1", 21, 41}, {"usb-1-2", "", 22, 42}, {"sim:c", "", 23, 43}};
    for (const auto& e : expected) {
        const SensorSnapshot& shot = Find(shots, e.Id);
        EXPECT_TRUE(shot.Held);
        EXPECT_EQ(shot.Serial, e.Serial);
        ASSERT_TRUE(shot.Last) << e.Id;
        EXPECT_EQ(shot.Last->Report.Temp, e.Temp);
        EXPECT_EQ(shot.Last->Report.Hum, e.Hum);
        EXPECT_DOUBLE_EQ(shot.Last->UnixSeconds, 1'700'000'000.0);
        EXPECT_EQ(shot.Readings, 1u);
    }
}

TEST_F(SensorFleetTest, AsksOncePerSecondAndNeverSendsSettings)
{
    auto sensor = rig_.PlugLookAlike(SensorAt("sim:a", "usb-1-1"));
    MakeFleet();

    for (int i = 0; i < 5; ++i) {
        Second();
        fleet_->Tick(); // more ticks within the second ask nothing more
        fleet_->Tick();
    }

    const std::vector<sBaseCmd> sent = sensor->ReceivedCommands();
    EXPECT_EQ(sent.size(), 5u);
    for (const sBaseCmd& command : sent)
        EXPECT_EQ(command.ComID, MakeStatusRequest().ComID);
    EXPECT_LE(sensor->ReadCount(), 5) << "a read for each request only";
    EXPECT_EQ(Find(fleet_->Snapshot(), "usb-1-1").Readings, 5u);
}

TEST_F(SensorFleetTest, UnplugDropsTheReadingAndTheSamePortGetsTheSameIdBack)
{
    auto sensor = rig_.PlugLookAlike(SensorAt("sim:a", "usb-1-1.4"));
    MakeFleet();
    Second();
    ASSERT_TRUE(Find(fleet_->Snapshot(), "usb-1-1.4").Last);

    rig_.Unplug("sim:a");
    rig_.Run();
    const SensorSnapshot gone = Find(fleet_->Snapshot(), "usb-1-1.4");
    EXPECT_FALSE(gone.Held);
    EXPECT_FALSE(gone.Last) << "no frozen values";

    // Back in the same port under a new node, as the kernel gives it.
    auto back = rig_.PlugLookAlike(SensorAt("sim:a2", "usb-1-1.4"));
    back->SetReading(30, 50);
    rig_.Run();
    Second();

    const std::vector<SensorSnapshot> shots = fleet_->Snapshot();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(shots[0].Held);
    ASSERT_TRUE(shots[0].Last);
    EXPECT_EQ(shots[0].Last->Report.Temp, 30);
}

TEST_F(SensorFleetTest, ReadingOlderThanFiveSecondsIsNotCurrent)
{
    auto sensor = rig_.PlugLookAlike(SensorAt("sim:a", "usb-1-1"));
    MakeFleet();
    Second();
    sensor->FailNextTransfers(1000); // it stops answering

    struct Step {
        int AfterMs;
        bool Current;
    };
    // The reading came at 0 ms (Second() moves the clock on after it).
    const Step steps[] = {{3000, true}, {2000, true}, {1, false}, {10000, false}};
    int now = 0;
    for (const Step& step : steps) {
        now += step.AfterMs;
        timing_.SetNowMs(static_cast<std::uint64_t>(now));
        const SensorSnapshot shot = Find(fleet_->Snapshot(), "usb-1-1");
        EXPECT_EQ(shot.Last.has_value(), step.Current) << "at " << now << " ms";
        EXPECT_TRUE(shot.Held);
    }
}

TEST_F(SensorFleetTest, TransfersFailingEveryAttemptAreCounted)
{
    auto sensor = rig_.PlugLookAlike(SensorAt("sim:a", "usb-1-1"));
    MakeFleet();
    sensor->FailNextTransfers(TransferWorker::kAttempts); // the request is lost

    Second();

    const SensorSnapshot shot = Find(fleet_->Snapshot(), "usb-1-1");
    EXPECT_EQ(shot.ReadErrors, 1u);
    EXPECT_FALSE(shot.Last);
}

TEST(SensorFleetThreadedTest, WorkersDeliverReadingsOnTheirOwnThreads)
{
    RushedLinkTiming timing;
    LinkRig rig(timing);
    for (int i = 0; i < 3; ++i)
        rig.PlugLookAlike(SensorAt("sim:" + std::to_string(i), "usb-1-" + std::to_string(i + 1)));
    SensorFleet fleet;
    rig.Run();

    bool all = false;
    for (int turn = 0; turn < 200000 && !all; ++turn) {
        fleet.Tick();
        const auto shots = fleet.Snapshot();
        all = shots.size() == 3 &&
            std::all_of(shots.begin(), shots.end(), [](const SensorSnapshot& s) { return s.Readings > 0; });
        std::this_thread::yield();
    }
    EXPECT_TRUE(all);
}

} // namespace
