#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_udev_calls.h"
#include "manual_event_loop.h"
#include "udev_change_watch.h"

namespace {

class UdevChangeWatchTest : public testing::Test {
protected:
    std::unique_ptr<HidChangeWatch> Start()
    {
        return StartUdevChangeWatch(udev_, loop_, [this] { ++changes_; });
    }

    std::shared_ptr<FakeUdevCalls> udev_ = std::make_shared<FakeUdevCalls>();
    ManualEventLoop loop_;
    int changes_ = 0;
};

TEST_F(UdevChangeWatchTest, ListensToUdevWhereItsDaemonRuns)
{
    for (const bool daemon : {true, false}) {
        udev_->Daemon = daemon;
        const auto watch = Start();
        ASSERT_TRUE(watch);
        EXPECT_EQ(udev_->Source, daemon ? "udev" : "kernel");
        EXPECT_EQ(udev_->Subsystem, "hidraw");
        EXPECT_EQ(loop_.WatchCount(), 1u);
    }
}

TEST_F(UdevChangeWatchTest, UnusableUdevGivesNoWatchAndLeaksNothing)
{
    using Failure = FakeUdevCalls::Failure;
    for (const Failure failure : {Failure::New, Failure::Monitor, Failure::Filter, Failure::Enable, Failure::Fd}) {
        udev_->Fails = failure;
        EXPECT_EQ(Start(), nullptr) << static_cast<int>(failure);
        EXPECT_EQ(udev_->Contexts, 0);
        EXPECT_EQ(udev_->Monitors, 0);
        EXPECT_EQ(loop_.WatchCount(), 0u);
    }
    EXPECT_EQ(StartUdevChangeWatch(nullptr, loop_, [] {}), nullptr);
}

TEST_F(UdevChangeWatchTest, AddAndRemoveEventsReportAChange)
{
    struct Case {
        std::vector<const char*> Events;
        int ExpectedChanges;
    };
    const Case cases[] = {
        {{"add"}, 1},
        {{"remove"}, 1},
        {{"remove", "add"}, 1}, // one pass of the controller sees both
        {{"change", "bind"}, 0},
        {{nullptr}, 0},
        {{}, 0},
    };
    const auto watch = Start();
    for (const Case& c : cases) {
        changes_ = 0;
        udev_->Events.assign(c.Events.begin(), c.Events.end());
        loop_.FireReadable(udev_->Fd);
        EXPECT_EQ(changes_, c.ExpectedChanges) << c.Events.size() << " events";
        EXPECT_TRUE(udev_->Events.empty()) << "every waiting event is read";
        EXPECT_EQ(udev_->Devices, 0) << "every event is released";
    }
}

TEST_F(UdevChangeWatchTest, EventStormIsReadInBoundedBatches)
{
    const auto watch = Start();
    udev_->Events.assign(100, "add");

    loop_.FireReadable(udev_->Fd);
    EXPECT_EQ(udev_->Received, 64);
    EXPECT_EQ(changes_, 1);
    loop_.FireReadable(udev_->Fd); // the socket is still readable
    EXPECT_EQ(udev_->Received, 100);
    EXPECT_EQ(changes_, 2);
}

TEST_F(UdevChangeWatchTest, DroppingTheWatchStopsItAndReleasesMonitorThenContext)
{
    auto watch = Start();
    watch.reset();

    EXPECT_EQ(loop_.WatchCount(), 0u);
    EXPECT_EQ(udev_->Released, (std::vector<std::string>{"monitor", "context"}));
    udev_->Events.assign(1, "add");
    loop_.FireReadable(udev_->Fd);
    EXPECT_EQ(changes_, 0);
}

TEST_F(UdevChangeWatchTest, HandlerMayDropTheWatch)
{
    std::unique_ptr<HidChangeWatch> watch;
    watch = StartUdevChangeWatch(udev_, loop_, [&] {
        ++changes_;
        watch.reset();
    });
    udev_->Events.assign(1, "remove");

    loop_.FireReadable(udev_->Fd);

    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(udev_->Monitors, 0);
    EXPECT_EQ(udev_->Contexts, 0);
}

} // namespace
