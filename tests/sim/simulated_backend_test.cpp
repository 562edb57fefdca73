#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "manual_event_loop.h"
#include "simulated_backend.h"

namespace {

HidDeviceInfo Mouse(std::string path)
{
    return {std::move(path), 0x046D, 0xC077, u"Logitech", u"USB Optical Mouse"};
}

std::vector<std::string> Paths(SimulatedBackend& backend)
{
    std::vector<std::string> paths;
    for (const auto& info : backend.Enumerate())
        paths.push_back(info.Path);
    return paths;
}

int Read(HidHandle& handle)
{
    std::uint8_t report[33] = {};
    const HidTransfer got = handle.GetFeatureReport(report, sizeof report);
    return got.Ok() ? static_cast<int>(got.Bytes) : -1;
}

TEST(SimulatedBackend, ListsPluggedDevicesInPlugOrder)
{
    SimulatedBackend backend;
    auto a = std::make_shared<SimulatedSensor>("sim:a");
    backend.Plug(a);
    backend.PlugOther(Mouse("sim:mouse"));
    backend.Plug(std::make_shared<SimulatedSensor>("sim:b"));
    backend.Unplug("sim:a");
    backend.Plug(a);
    backend.Plug(a); // already there

    EXPECT_EQ(Paths(backend), (std::vector<std::string>{"sim:mouse", "sim:b", "sim:a"}));
    const auto listing = backend.Enumerate();
    EXPECT_EQ(listing[2].VendorID, 0x16C0);
    EXPECT_EQ(listing[2].ProductName, u"Sotra Sens");
    EXPECT_EQ(backend.FeatureReportByteLength("sim:a"), 33);
    EXPECT_EQ(backend.FeatureReportByteLength("sim:mouse"), 0);
    EXPECT_EQ(backend.FeatureReportByteLength("sim:none"), 0);
}

TEST(SimulatedBackend, HandleFailsForGoodOnceItsDeviceIsUnplugged)
{
    SimulatedBackend backend;
    auto sensor = std::make_shared<SimulatedSensor>("sim:a");
    backend.Plug(sensor);
    auto old = backend.Open("sim:a").Handle;
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(Read(*old), 33);

    backend.Unplug("sim:a");
    std::uint8_t report[33] = {};
    EXPECT_EQ(Read(*old), -1);
    EXPECT_EQ(old->SendFeatureReport(report, sizeof report).Failure, HidFailure::Gone);

    backend.Plug(sensor);
    EXPECT_EQ(Read(*old), -1);
    auto fresh = backend.Open("sim:a").Handle;
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Read(*fresh), 33);
    EXPECT_EQ(sensor->ReadCount(), 2); // the dead handle never reached it
}

TEST(SimulatedBackend, OpenFailures)
{
    struct Case {
        const char* name;
        std::string path;
        std::string deny;
        HidFailure failure;
    };
    const Case cases[] = {
        {"permission denied", "sim:a", "Permission denied", HidFailure::NoAccess},
        {"other failure", "sim:a", "Device busy", HidFailure::Io},
        {"not plugged", "sim:none", "", HidFailure::Gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBackend backend;
        backend.Plug(std::make_shared<SimulatedSensor>("sim:a"));
        if (!c.deny.empty())
            backend.DenyOpen(c.path, c.deny, c.failure);
        const HidOpenResult result = backend.Open(c.path);
        EXPECT_EQ(result.Handle, nullptr);
        EXPECT_FALSE(result.Message.empty());
        EXPECT_EQ(result.Failure, c.failure);
        if (!c.deny.empty()) {
            EXPECT_EQ(result.Message, c.deny);
            backend.DenyOpen(c.path, "");
            EXPECT_NE(backend.Open(c.path).Handle, nullptr);
        }
    }
}

TEST(SimulatedBackend, OtherDevicesOpenButHaveNoFeatureReports)
{
    SimulatedBackend backend;
    backend.PlugOther(Mouse("sim:mouse"));
    auto handle = backend.Open("sim:mouse").Handle;
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Read(*handle), -1);
}

TEST(SimulatedBackend, WatchPostsEachChangeUntilItIsDestroyed)
{
    SimulatedBackend backend;
    ManualEventLoop loop;
    int changes = 0;
    auto watch = backend.WatchChanges(loop, [&] { ++changes; });
    ASSERT_NE(watch, nullptr);

    backend.Plug(std::make_shared<SimulatedSensor>("sim:a"));
    EXPECT_EQ(changes, 0); // only through the loop
    backend.PlugOther(Mouse("sim:mouse"));
    backend.Unplug("sim:nothing");
    loop.RunPending();
    EXPECT_EQ(changes, 2);

    backend.Unplug("sim:a"); // posted, then the watch goes before it runs
    watch.reset();
    backend.Unplug("sim:mouse");
    loop.RunPending();
    EXPECT_EQ(changes, 2);
}

TEST(SimulatedBackend, WatchAndHandleMayOutliveTheBackend)
{
    ManualEventLoop loop;
    int changes = 0;
    auto backend = std::make_unique<SimulatedBackend>();
    backend->Plug(std::make_shared<SimulatedSensor>("sim:a"));
    auto watch = backend->WatchChanges(loop, [&] { ++changes; });
    auto handle = backend->Open("sim:a").Handle;
    loop.RunPending();

    backend.reset();
    EXPECT_EQ(Read(*handle), -1);
    watch.reset();
    loop.RunPending();
    EXPECT_EQ(changes, 0);
}

} // namespace
