#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hid_controller.h"
#include "hid_platform_installation.h"
#include "log_capture.h"
#include "manual_event_loop.h"
#include "simulated_backend.h"
#include "test_backends.h"

namespace {

std::string Utf8(const std::u16string& text)
{
    return Utf16ToUtf8(text);
}

HidDeviceInfo Mouse(std::string path)
{
    return {std::move(path), 0x046D, 0xC077, u"Logitech", u"USB Optical Mouse"};
}

// A controller over a simulated backend, with its events written down as
// "+path@count" for an arrival (count: list length during the event) and
// "-path" for an unplug.
class HidControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<SimulatedSensor> PlugSensor(const std::string& path)
    {
        auto sensor = std::make_shared<SimulatedSensor>(path);
        backend.Plug(sensor);
        return sensor;
    }

    std::unique_ptr<HidController> Start(HidBackend& from)
    {
        auto controller = std::make_unique<HidController>(from, loop);
        HidController* c = controller.get();
        controller->SetOnArrival(
            [this, c](HidDevice& d) { events.push_back("+" + d.Path() + "@" + std::to_string(c->Count())); });
        controller->SetOnDeviceUnplug([this](HidDevice& d) { events.push_back("-" + d.Path()); });
        return controller;
    }
    std::unique_ptr<HidController> Start() { return Start(backend); }

    LogCapture log;
    SimulatedBackend backend;
    ManualEventLoop loop;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(HidControllerTest, ReportsNothingUntilTheLoopRunsThenEveryDeviceInListOrder)
{
    PlugSensor("sim:a");
    backend.PlugOther(Mouse("sim:mouse"));
    auto controller = Start();
    PlugSensor("sim:b"); // between the watch and the first listing

    EXPECT_TRUE(events.empty());
    EXPECT_EQ(controller->Count(), 0);

    loop.RunPending();
    EXPECT_EQ(events, (Events{"+sim:a@1", "+sim:mouse@2", "+sim:b@3"}));
    EXPECT_EQ(controller->Count(), 3);
}

TEST_F(HidControllerTest, OneChangeReportsDeparturesBeforeArrivals)
{
    PlugSensor("sim:a");
    PlugSensor("sim:b");
    auto controller = Start();
    loop.RunPending();
    events.clear();

    PlugSensor("sim:c");
    backend.Unplug("sim:a");
    loop.RunPending();

    EXPECT_EQ(events, (Events{"-sim:a", "+sim:c@2"}));
    ASSERT_EQ(controller->Count(), 2);
    EXPECT_EQ(controller->Device(0)->Path(), "sim:b");
}

TEST_F(HidControllerTest, GoneCheckedOutDeviceStaysListedUntilCheckedIn)
{
    auto sensor = PlugSensor("sim:a");
    auto controller = Start();
    loop.RunPending();
    HidDevice* held = nullptr;
    ASSERT_TRUE(controller->CheckOutByIndex(held, 0));
    HidDevice* const old = held;

    backend.Unplug("sim:a");
    loop.RunPending();
    EXPECT_EQ(controller->Count(), 1);
    EXPECT_EQ(controller->Device(0), old);
    EXPECT_FALSE(old->IsPluggedIn());
    EXPECT_TRUE(old->IsCheckedOut());

    // Back on the same path before the check-in: a new object.
    backend.Plug(sensor);
    loop.RunPending();
    ASSERT_EQ(controller->Count(), 2);
    EXPECT_NE(controller->Device(1), old);

    controller->CheckIn(held);
    EXPECT_EQ(held, nullptr);
    ASSERT_EQ(controller->Count(), 1);
    EXPECT_TRUE(controller->Device(0)->IsPluggedIn());
    EXPECT_EQ(events, (Events{"+sim:a@1", "-sim:a", "+sim:a@2"}));
}

TEST(HidControllerCheckOut, FailsWithoutLoggingUnlessTheOpenFails)
{
    enum class Setup { None, AlreadyOut, DeniedPermission, DeniedOther };
    struct Case {
        const char* name;
        int index;
        Setup setup;
    };
    const Case cases[] = {
        {"index below the list", -1, Setup::None},
        {"index past the list", 2, Setup::None},
        {"already checked out", 0, Setup::AlreadyOut},
        {"open denied for permission", 0, Setup::DeniedPermission},
        {"open failed otherwise", 0, Setup::DeniedOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        SimulatedBackend backend;
        ManualEventLoop loop;
        backend.Plug(std::make_shared<SimulatedSensor>("sim:a"));
        backend.PlugOther(Mouse("sim:mouse"));
        HidController controller(backend, loop);
        loop.RunPending();
        const bool denied = c.setup == Setup::DeniedPermission || c.setup == Setup::DeniedOther;
        if (denied)
            backend.DenyOpen("sim:a", "Permission denied",
                c.setup == Setup::DeniedPermission ? HidFailure::NoAccess : HidFailure::Io);
        HidDevice* first = nullptr;
        if (c.setup == Setup::AlreadyOut) {
            ASSERT_TRUE(controller.CheckOutByIndex(first, 0));
        }

        HidDevice* device = controller.Device(1); // not null: must be cleared
        EXPECT_FALSE(controller.CheckOutByIndex(device, c.index));
        EXPECT_EQ(device, nullptr);

        const auto lines = log.Lines();
        if (!denied) {
            EXPECT_EQ(controller.LastCheckOutFailure(), nullptr);
            EXPECT_TRUE(lines.empty());
            continue;
        }
        const HidCheckOutFailure* failure = controller.LastCheckOutFailure();
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->Path, "sim:a");
        EXPECT_EQ(failure->Message, "Permission denied");
        EXPECT_EQ(failure->Failure, c.setup == Setup::DeniedPermission ? HidFailure::NoAccess : HidFailure::Io);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Level, kLogError);
        EXPECT_EQ(lines[0].Source, LogSource::Hid);
        EXPECT_NE(lines[0].Text.find("sim:a"), std::string::npos) << lines[0].Text;
        EXPECT_NE(lines[0].Text.find("Permission denied"), std::string::npos) << lines[0].Text;
        EXPECT_EQ(lines[0].Text.find("70-sotra-sens.rules") != std::string::npos, c.setup == Setup::DeniedPermission)
            << lines[0].Text;
        EXPECT_FALSE(controller.Device(0)->IsCheckedOut());
    }
}

TEST_F(HidControllerTest, RepeatedOpenFailureIsLoggedOnceAndSuccessClearsIt)
{
    PlugSensor("sim:a");
    auto controller = Start();
    loop.RunPending();
    backend.DenyOpen("sim:a", "Permission denied");
    HidDevice* device = nullptr;

    EXPECT_FALSE(controller->CheckOutByIndex(device, 0));
    EXPECT_FALSE(controller->CheckOutByIndex(device, 0));
    EXPECT_EQ(log.Lines().size(), 1u);

    backend.DenyOpen("sim:a", "");
    EXPECT_TRUE(controller->CheckOutByIndex(device, 0));
    EXPECT_EQ(controller->LastCheckOutFailure(), nullptr);
}

TEST_F(HidControllerTest, StringsAndAttributesAreRememberedAfterUnplug)
{
    auto sensor = std::make_shared<SimulatedSensor>("sim:a");
    backend.Plug(sensor);
    auto controller = Start();
    std::string seenInHandler;
    controller->SetOnDeviceUnplug(
        [&](HidDevice& d) { seenInHandler = Utf8(d.VendorName()) + "/" + Utf8(d.ProductName()); });
    loop.RunPending();
    HidDevice* device = nullptr;
    ASSERT_TRUE(controller->CheckOutByIndex(device, 0));

    backend.Unplug("sim:a");
    sensor->SetInfo(Mouse("sim:a")); // what the node would say now no longer matters
    loop.RunPending();

    EXPECT_EQ(seenInHandler, "morvena/Sotra Sens");
    EXPECT_EQ(device->ProductName(), u"Sotra Sens");
    EXPECT_EQ(device->VendorName(), u"morvena");
    EXPECT_EQ(device->Attributes().VendorID, 0x16C0);
    EXPECT_EQ(device->Attributes().ProductID, 0x05DF);
    controller->CheckIn(device);
}

TEST_F(HidControllerTest, ChangeSignalledFromAHandlerRunsOnceAfterTheCurrentPass)
{
    ForwardingBackend counting(backend, true);
    PlugSensor("sim:a");
    PlugSensor("sim:b");
    auto controller = Start(counting);
    std::string trace;
    controller->SetOnArrival([&](HidDevice& d) {
        trace += "(" + d.Path();
        if (d.Path() == "sim:a") {
            PlugSensor("sim:c");
            controller->DeviceChange();
            controller->DeviceChange();
        }
        trace += ")";
    });

    loop.RunPending();

    EXPECT_EQ(trace, "(sim:a)(sim:b)(sim:c)");
    // The first listing, the one pass it owed, and the watch's own call for
    // the plug (which finds nothing new).
    EXPECT_EQ(counting.enumerations.load(), 3);
}

TEST_F(HidControllerTest, UnplugHandlerMayCheckInTheGoneDevice)
{
    PlugSensor("sim:a");
    auto controller = Start();
    loop.RunPending();
    HidDevice* held = nullptr;
    ASSERT_TRUE(controller->CheckOutByIndex(held, 0));
    std::string seen;
    controller->SetOnDeviceUnplug([&](HidDevice& d) {
        controller->CheckIn(held);
        seen = Utf8(d.ProductName()); // still alive: freed after the pass
    });

    backend.Unplug("sim:a");
    loop.RunPending();

    EXPECT_EQ(seen, "Sotra Sens");
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(controller->Count(), 0);
}

TEST_F(HidControllerTest, EnumerateVisitsPluggedDevicesWithTheirCurrentIndex)
{
    struct Case {
        const char* name;
        bool stopAtFirst;
        bool checkInGoneDevice; // shortens the list while enumerating
        Events expected;
    };
    const Case cases[] = {
        {"all", false, false, {"sim:mouse@1", "sim:b@2"}},
        {"handler stops", true, false, {"sim:mouse@1"}},
        {"list shrinks meanwhile", false, true, {"sim:mouse@1", "sim:b@1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBackend rigBackend;
        auto sensorA = std::make_shared<SimulatedSensor>("sim:a");
        rigBackend.Plug(sensorA);
        rigBackend.PlugOther(Mouse("sim:mouse"));
        rigBackend.Plug(std::make_shared<SimulatedSensor>("sim:b"));
        HidController controller(rigBackend, loop);
        loop.RunPending();
        HidDevice* gone = nullptr;
        ASSERT_TRUE(controller.CheckOutByIndex(gone, 0));
        rigBackend.Unplug("sim:a");
        loop.RunPending();
        ASSERT_EQ(controller.Count(), 3);

        Events visited;
        controller.SetOnEnumerate([&](HidDevice& d, int index) {
            visited.push_back(d.Path() + "@" + std::to_string(index));
            if (c.checkInGoneDevice)
                controller.CheckIn(gone);
            return !c.stopAtFirst;
        });
        controller.Enumerate();
        EXPECT_EQ(visited, c.expected);
        controller.CheckIn(gone);
    }
}

TEST_F(HidControllerTest, DestructionCallsNoUnplugAndStopsAllEvents)
{
    PlugSensor("sim:a");
    PlugSensor("sim:b");
    auto controller = Start();
    loop.RunPending();
    HidDevice* held = nullptr;
    ASSERT_TRUE(controller->CheckOutByIndex(held, 0));
    events.clear();

    backend.Unplug("sim:a"); // its notification is still waiting in the loop
    controller.reset();
    loop.RunPending();
    PlugSensor("sim:c");
    loop.RunPending();

    EXPECT_TRUE(events.empty());
    EXPECT_EQ(loop.PendingCount(), 0u);
    EXPECT_EQ(loop.TimerCount(), 0u);
}

TEST_F(HidControllerTest, DestroyedBeforeTheFirstListingReportsNothing)
{
    PlugSensor("sim:a");
    auto controller = Start();
    controller.reset();
    EXPECT_EQ(loop.RunPending(), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(HidControllerTest, PollsEverySecondWhenTheBackendCannotWatch)
{
    ForwardingBackend noWatch(backend, false);
    PlugSensor("sim:a");
    auto controller = Start(noWatch);
    EXPECT_EQ(loop.TimerCount(), 1u);
    loop.RunPending();
    ASSERT_EQ(events, (Events{"+sim:a@1"}));

    PlugSensor("sim:b");
    backend.Unplug("sim:a");
    loop.RunPending();
    loop.AdvanceTime(999);
    EXPECT_EQ(events.size(), 1u);
    loop.AdvanceTime(1);
    EXPECT_EQ(events, (Events{"+sim:a@1", "-sim:a", "+sim:b@1"}));

    controller.reset();
    EXPECT_EQ(loop.TimerCount(), 0u);
}

TEST_F(HidControllerTest, UnplugHandlerSetLaterReachesListedDevices)
{
    PlugSensor("sim:a");
    HidController controller(backend, loop);
    loop.RunPending();
    int unplugs = 0;
    controller.SetOnDeviceUnplug([&](HidDevice&) { ++unplugs; });

    backend.Unplug("sim:a");
    loop.RunPending();
    EXPECT_EQ(unplugs, 1);
}

TEST_F(HidControllerTest, DefaultControllerUsesThePlatformOrFindsNothing)
{
    PlugSensor("sim:a");
    {
        const HidPlatformInstallation platform(backend, loop);
        HidController controller;
        loop.RunPending();
        EXPECT_EQ(controller.Count(), 1);
    }
    // The installation ended with its scope.
    {
        HidController controller;
        loop.RunPending();
        EXPECT_EQ(controller.Count(), 0);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].Level, kLogError);
    }
}

// A node whose udev rule has not run yet: the controller offers the device
// again from its loop, never by waiting, and says nothing until the refusal
// is final. Events as in HidControllerTest, and "?path" for an offer; the
// handler checks the device out unless told to let it be.
struct AccessRetryRig {
    AccessRetryRig()
    {
        backend.Plug(std::make_shared<SimulatedSensor>("sim:a"));
        controller.SetOnArrival([this](HidDevice& d) { events.push_back("+" + d.Path()); });
        controller.SetOnDeviceUnplug([this](HidDevice& d) { events.push_back("-" + d.Path()); });
        controller.SetOnAccessRetry([this](HidDevice& d, int index) {
            events.push_back("?" + d.Path());
            if (takeOffers)
                controller.CheckOutByIndex(held, index);
        });
        loop.RunPending();
        events.clear();
        backend.DenyOpenForNow("sim:a", "Permission denied");
        HidDevice* device = nullptr;
        EXPECT_FALSE(controller.CheckOutByIndex(device, 0));
    }

    LogCapture log;
    SimulatedBackend backend;
    ManualEventLoop loop;
    HidController controller{backend, loop};
    std::vector<std::string> events;
    HidDevice* held = nullptr;
    bool takeOffers = true;
};

constexpr int kRetryMs = HidController::kAccessRetryMs;

TEST(HidControllerAccessRetryTest, PendingAccessIsNotLoggedAndIsOfferedFromATimer)
{
    AccessRetryRig r;
    const HidCheckOutFailure* failure = r.controller.LastCheckOutFailure();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->Failure, HidFailure::AccessPending);
    EXPECT_TRUE(r.log.Lines().empty());
    EXPECT_EQ(r.loop.TimerCount(), 1u);

    r.loop.AdvanceTime(kRetryMs);
    EXPECT_EQ(r.events, (Events{"?sim:a"}));
    EXPECT_EQ(r.held, nullptr);

    r.backend.DenyOpen("sim:a", ""); // the rule has run
    r.loop.AdvanceTime(kRetryMs);
    EXPECT_EQ(r.events, (Events{"?sim:a", "?sim:a"}));
    ASSERT_NE(r.held, nullptr);
    EXPECT_TRUE(r.held->IsCheckedOut());
    EXPECT_EQ(r.controller.LastCheckOutFailure(), nullptr);
    EXPECT_TRUE(r.log.Lines().empty());
    EXPECT_EQ(r.loop.TimerCount(), 0u);
}

TEST(HidControllerAccessRetryTest, TheDeviceChangeAfterTheRuleTriesAtOnce)
{
    AccessRetryRig r;
    r.backend.DenyOpen("sim:a", "");
    r.backend.PlugOther(Mouse("sim:mouse")); // udev tells of the node the rule has changed
    r.loop.RunPending();

    EXPECT_EQ(r.events, (Events{"+sim:mouse", "?sim:a"}));
    ASSERT_NE(r.held, nullptr);
    EXPECT_EQ(r.loop.TimerCount(), 0u);
}

TEST(HidControllerAccessRetryTest, RefusalPastTheWindowBecomesFinalAndIsLoggedOnce)
{
    AccessRetryRig r;
    r.loop.AdvanceTime(HidController::kAccessRetryWindowMs + 5 * kRetryMs);

    // One offer per step of the window; the last one finds the refusal final.
    EXPECT_EQ(r.events.size(), static_cast<std::size_t>(HidController::kAccessRetryWindowMs / kRetryMs));
    EXPECT_EQ(r.held, nullptr);
    const HidCheckOutFailure* failure = r.controller.LastCheckOutFailure();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->Failure, HidFailure::NoAccess);
    const auto lines = r.log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].Text.find("70-sotra-sens.rules"), std::string::npos) << lines[0].Text;
    EXPECT_EQ(r.loop.TimerCount(), 0u);
}

TEST(HidControllerAccessRetryTest, OffersStopWhenTheDeviceIsNotWantedOrNotThere)
{
    struct Case {
        const char* name;
        std::function<void(AccessRetryRig&)> meanwhile;
        Events expected;
        std::size_t logged;
    };
    const Case cases[] = {
        {"declined", [](AccessRetryRig& r) { r.takeOffers = false; }, {"?sim:a"}, 0},
        {"unplugged", [](AccessRetryRig& r) { r.backend.Unplug("sim:a"); }, {"-sim:a"}, 0},
        {"denied for good", [](AccessRetryRig& r) { r.backend.DenyOpen("sim:a", "Permission denied"); }, {"?sim:a"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccessRetryRig r;
        c.meanwhile(r);
        r.loop.RunPending();
        r.loop.AdvanceTime(HidController::kAccessRetryWindowMs);
        EXPECT_EQ(r.events, c.expected);
        EXPECT_EQ(r.held, nullptr);
        EXPECT_EQ(r.log.Lines().size(), c.logged);
        EXPECT_EQ(r.loop.TimerCount(), 0u);
    }
}

} // namespace
