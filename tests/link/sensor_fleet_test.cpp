#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_link_timing.h"
#include "forwarding_hid_backend.h"
#include "hid_platform.h"
#include "link_rig.h"
#include "sensor_fleet.h"
#include "status_report.h"
#include "stepped_link_timing.h"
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

// Where the link clocks start: far from 0, the default of every time field,
// so a time never set does not pass for one set at the start.
constexpr std::uint64_t kStartMs = 86'400'123;

const SensorSnapshot* FindShot(const std::vector<SensorSnapshot>& shots, const std::string& id)
{
    const auto found = std::find_if(shots.begin(), shots.end(), [&](const auto& s) { return s.Id == id; });
    return found == shots.end() ? nullptr : &*found;
}

// Every read of a device whose path starts "sim:deaf" fails, while what is
// sent goes through: a sensor that takes each request and never answers.
// Its worker then retries every read cycle, holding its lock throughout.
class DeafReadsBackend final : public ForwardingHidBackend {
public:
    using ForwardingHidBackend::ForwardingHidBackend;
    HidOpenResult Open(const std::string& path) override
    {
        HidOpenResult opened = Inner().Open(path);
        if (opened.Handle && path.rfind("sim:deaf", 0) == 0)
            opened.Handle = std::make_unique<DeafHandle>(std::move(opened.Handle));
        return opened;
    }

private:
    class DeafHandle final : public HidHandle {
    public:
        explicit DeafHandle(std::unique_ptr<HidHandle> inner) : inner_(std::move(inner)) { }
        HidTransfer GetFeatureReport(std::uint8_t*, std::size_t) override
        {
            return HidTransfer::Failed(HidFailure::Io, "no answer");
        }
        HidTransfer SendFeatureReport(const std::uint8_t* data, std::size_t length) override
        {
            return inner_->SendFeatureReport(data, length);
        }

    private:
        std::unique_ptr<HidHandle> inner_;
    };
};

// A fleet on simulated sensors whose workers the test turns itself, on a
// clock that moves only when told.
class SensorFleetTest : public testing::Test {
protected:
    SensorFleetTest() { timing_.SetNowMs(kStartMs); }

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
        for (SensorLink* link : fleet_->Links()) {
            TransferWorker worker(*link);
            for (int cycle = 0; cycle < 4; ++cycle)
                worker.Cycle(0);
        }
        fleet_->Tick();
        timing_.SetNowMs(static_cast<std::uint64_t>(timing_.NowMs()) + 1000);
        unixNow_ += 1'000;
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
    std::int64_t unixNow_ = 1'700'000'000'000;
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
        EXPECT_EQ(shot.Last->TimeMs, 1'700'000'000'000);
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

// A sensor read once a second has nothing for its worker between requests:
// the worker sleeps through, and once asked pauses only until each cycle is
// due, so the request goes out and its report comes back at the link's pace.
TEST_F(SensorFleetTest, IdleWorkersSleepUntilAskedThenKeepTheCyclePace)
{
    rig_.PlugLookAlike(SensorAt("sim:a", "usb-1-1"))->SetReading(23, 43);
    MakeFleet();
    ASSERT_EQ(fleet_->Links().size(), 1u);
    TransferWorker worker(*fleet_->Links().front());
    for (int turn = 0; turn < 3; ++turn)
        worker.Turn();
    EXPECT_EQ(timing_.Pauses, std::vector<int>(3, TransferWorker::kAskedSleepMs)) << "nothing was asked";

    timing_.Pauses.clear();
    fleet_->Tick(); // asks
    while (fleet_->Snapshot().front().Readings == 0 && timing_.Pauses.size() < 20) {
        worker.Turn();
        fleet_->Tick();
    }

    EXPECT_EQ(fleet_->Snapshot().front().Readings, 1u);
    ASSERT_FALSE(timing_.Pauses.empty());
    for (const int pause : timing_.Pauses)
        EXPECT_LE(pause, static_cast<int>(TransferWorker::kCycleSpacingMs));
    timing_.Pauses.clear();
    worker.Turn();
    EXPECT_EQ(timing_.Pauses, std::vector<int>{TransferWorker::kAskedSleepMs}) << "answered: asleep again";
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

// The feed takes a snapshot only when the count moved: by one per reading
// taken and per sensor held or let go, never for a tick with nothing new.
TEST_F(SensorFleetTest, ChangesMoveForEachReadingAndEachHoldOnly)
{
    auto cellar = rig_.PlugLookAlike(SensorAt("sim:a", "usb-1-1.4"));
    auto attic = rig_.PlugLookAlike(SensorAt("sim:b", "usb-1-2"));
    cellar->SetReading(21, 41);
    attic->SetReading(22, 42);
    MakeFleet();
    const std::uint64_t held = fleet_->Changes();
    EXPECT_EQ(held, 2u) << "two sensors held";
    for (int i = 0; i < 3; ++i) {
        Second();
        fleet_->Tick(); // within the second: nothing new
        fleet_->Tick();
    }
    EXPECT_EQ(fleet_->Changes(), held + 6) << "three readings of each";

    rig_.Unplug("sim:a");
    rig_.Run();
    EXPECT_EQ(fleet_->Changes(), held + 7);
    fleet_->Tick();
    EXPECT_EQ(fleet_->Changes(), held + 7);
    std::uint64_t readings = 0;
    for (const SensorSnapshot& shot : fleet_->Snapshot())
        readings += shot.Readings;
    EXPECT_EQ(readings, 6u);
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
    // The reading came at the start (Second() moves the clock on after it).
    const Step steps[] = {{3000, true}, {2000, true}, {1, false}, {10000, false}};
    std::uint64_t now = kStartMs;
    for (const Step& step : steps) {
        now += static_cast<std::uint64_t>(step.AfterMs);
        timing_.SetNowMs(now);
        const SensorSnapshot shot = Find(fleet_->Snapshot(), "usb-1-1");
        EXPECT_EQ(shot.Last.has_value(), step.Current) << "at " << now - kStartMs << " ms";
        EXPECT_TRUE(shot.Held);
        // When it came is kept after it went stale.
        EXPECT_EQ(shot.LastTimeMs, std::optional<std::int64_t>(1'700'000'000'000));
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

TEST_F(SensorFleetTest, ReadsFailingEveryAttemptAreCounted)
{
    auto sensor = rig_.PlugLookAlike(SensorAt("sim:a", "usb-1-1"));
    MakeFleet();
    fleet_->Tick(); // a request is queued
    TransferWorker worker(*fleet_->Links().at(0));
    worker.Cycle(0); // a read cycle: nothing was asked yet
    worker.Cycle(0); // the request goes out
    ASSERT_EQ(sensor->WriteCount(), 1);
    sensor->FailNextTransfers(TransferWorker::kAttempts); // its report never comes

    worker.Cycle(0);
    fleet_->Tick();

    EXPECT_EQ(sensor->ReadCount(), TransferWorker::kAttempts);
    const SensorSnapshot shot = Find(fleet_->Snapshot(), "usb-1-1");
    EXPECT_EQ(shot.ReadErrors, 1u);
    EXPECT_FALSE(shot.Last);
}

// Nine failing sensors beside one that answers, each with its worker thread,
// on a simulated clock: the failing ones' workers hold their links through
// all their retries, and the healthy sensor's reading stays current for a
// whole minute all the same. Five fail every transfer; four take every
// request and fail every read, the worst case: their workers then retry
// every read cycle with the lock held.
TEST(SensorFleetThreadedTest, FailingSensorsNeverMakeAHealthyOneStale)
{
    constexpr int kFailing = 9;
    constexpr double kStartUs = kStartMs * 1000.0;
    // Ten workers and this thread, which ticks as the program's loop does.
    SteppedLinkTiming timing(static_cast<std::int64_t>(kStartUs), kFailing + 2, std::chrono::seconds(2));
    LinkRig rig(timing);
    rig.PlugLookAlike(SensorAt("sim:healthy", "usb-1-1"))->SetReading(24, 45);
    for (int i = 0; i < kFailing; ++i) {
        const std::string name = (i < 5 ? "sim:fail" : "sim:deaf") + std::to_string(i);
        auto sensor = rig.PlugLookAlike(SensorAt(name, "usb-2-" + std::to_string(i + 1)));
        if (i < 5)
            sensor->FailNextTransfers(1'000'000);
    }
    DeafReadsBackend deaf(rig.Tap);
    HidPlatform::Install(&deaf, &rig.Loop);
    auto fleet =
        std::make_unique<SensorFleet>(SensorFleet::WorkerMode::Thread, [] { return std::int64_t{1'700'000'000'000}; });
    rig.Run();
    ASSERT_EQ(fleet->Snapshot().size(), static_cast<std::size_t>(kFailing + 1));
    timing.Start();

    int staleTicks = 0;
    std::uint64_t readings = 0;
    while (timing.Now() < kStartUs + 60e6 && !timing.StoodStill()) {
        timing.Pause(100, nullptr);
        fleet->Tick();
        const std::vector<SensorSnapshot> shots = fleet->Snapshot();
        const SensorSnapshot* healthy = FindShot(shots, "usb-1-1");
        ASSERT_NE(healthy, nullptr);
        readings = healthy->Readings;
        // Its first reading is due within the first two seconds.
        if (timing.Now() > kStartUs + 2e6 && !healthy->Last)
            ++staleTicks;
    }
    const std::vector<SensorSnapshot> shots = fleet->Snapshot();
    timing.Release();
    fleet.reset();

    EXPECT_FALSE(timing.StoodStill()) << "a tick waited for a failing sensor's worker";
    EXPECT_EQ(staleTicks, 0);
    EXPECT_GE(readings, 55u) << "one reading a second";
    for (const SensorSnapshot& shot : shots) {
        if (shot.Id != "usb-1-1") {
            EXPECT_GT(shot.ReadErrors, 0u) << shot.Id;
            EXPECT_FALSE(shot.Last) << shot.Id;
        }
    }
}

// Real worker threads whose sleeps until asked end only when something wakes
// them (every other pause passes at once, moving the clock on): each request
// the fleet queues must wake its sensor's worker, and each worker is found
// asleep again between requests.
class WokenOnlyTiming final : public LinkTiming {
public:
    double Now() override { return static_cast<double>(nowUs_.load()); }
    void Pause(int ms, const StopSignal* stop) override
    {
        nowUs_.fetch_add(std::int64_t{ms} * 1000);
        if (ms < TransferWorker::kAskedSleepMs || !stop) {
            std::this_thread::yield();
            return;
        }
        ++asleep_;
        ++sleeps_;
        stop->WaitFor(std::chrono::minutes(1));
        --asleep_;
    }
    int Asleep() const { return asleep_.load(); }
    int Sleeps() const { return sleeps_.load(); }

private:
    std::atomic<std::int64_t> nowUs_{static_cast<std::int64_t>(kStartMs) * 1000};
    std::atomic<int> asleep_{0};
    std::atomic<int> sleeps_{0};
};

TEST(SensorFleetThreadedTest, SleepingWorkersWakeAtOnceWhenAsked)
{
    constexpr int kSensors = 3;
    constexpr std::uint64_t kRounds = 3;
    WokenOnlyTiming timing;
    LinkRig rig(timing);
    for (int i = 0; i < kSensors; ++i)
        rig.PlugLookAlike(SensorAt("sim:" + std::to_string(i), "usb-3-" + std::to_string(i + 1)));
    auto fleet =
        std::make_unique<SensorFleet>(SensorFleet::WorkerMode::Thread, [] { return std::int64_t{1'700'000'000'000}; });
    rig.Run();
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto waitFor = [&](const auto& done) {
        while (!done() && std::chrono::steady_clock::now() < guard)
            std::this_thread::yield();
        return done();
    };
    // Held and not yet asked: every worker sleeps.
    ASSERT_TRUE(waitFor([&] { return timing.Asleep() == kSensors; })) << timing.Asleep() << " asleep";

    const bool answered = waitFor([&] {
        fleet->Tick();
        const auto shots = fleet->Snapshot();
        return std::all_of(shots.begin(), shots.end(), [](const SensorSnapshot& s) { return s.Readings >= kRounds; });
    });
    EXPECT_TRUE(answered) << "a request did not wake its worker";
    EXPECT_GE(timing.Sleeps(), kSensors * static_cast<int>(kRounds)) << "workers should sleep between requests";

    const auto stopping = std::chrono::steady_clock::now();
    fleet.reset(); // Stopping wakes the sleepers too
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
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
