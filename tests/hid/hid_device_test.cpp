#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "base_cmd.h"
#include "hid_controller.h"
#include "manual_event_loop.h"
#include "simulated_backend.h"
#include "test_backends.h"

namespace {

// One simulated sensor, listed by a controller over a counting backend.
class HidDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend.Plug(sensor);
        loop.RunPending();
        ASSERT_EQ(controller.Count(), 1);
    }

    HidDevice* CheckOut()
    {
        HidDevice* device = nullptr;
        EXPECT_TRUE(controller.CheckOutByIndex(device, 0));
        return device;
    }

    std::shared_ptr<SimulatedSensor> sensor = std::make_shared<SimulatedSensor>("sim:a");
    SimulatedBackend backend;
    ForwardingBackend counting{backend, true};
    ManualEventLoop loop;
    HidController controller{counting, loop};
};

TEST_F(HidDeviceTest, GetFeatureCountsWhatCameAndJudgesNothing)
{
    struct Case {
        const char* name;
        std::uint16_t declared; // the device's feature report length
        std::size_t buffer;
        int failures;
        int bytes; // -1: failed
    };
    const Case cases[] = {
        {"exact length", 33, 33, 0, 33},
        {"longer report", 64, 64, 0, 64},
        {"short read", 32, 33, 0, 32},
        {"buffer too small for the record", 33, 32, 0, 32},
        {"device fails", 33, 33, 1, -1},
    };
    HidDevice* device = CheckOut();
    ASSERT_NE(device, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sensor->SetFeatureReportByteLength(c.declared);
        sensor->FailNextTransfers(c.failures);
        // Exactly the buffer's size on the heap, so a write past it is caught.
        std::vector<std::uint8_t> report(c.buffer, 0);
        const HidTransfer got = device->GetFeature(report.data(), report.size());
        EXPECT_EQ(got.Ok() ? static_cast<int>(got.Bytes) : -1, c.bytes);
        if (c.bytes >= 33) {
            EXPECT_EQ(report[1], kComStatus);
            EXPECT_EQ(report[32], sBaseCmd::kMarker);
        }
    }
    controller.CheckIn(device);
}

TEST_F(HidDeviceTest, SetFeatureReportsWhetherTheDeviceTookIt)
{
    HidDevice* device = CheckOut();
    ASSERT_NE(device, nullptr);
    std::uint8_t report[33] = {};
    report[1] = kComStatus;
    report[32] = sBaseCmd::kMarker;

    EXPECT_TRUE(device->SetFeature(report, sizeof report));
    sensor->FailNextTransfers(1);
    EXPECT_FALSE(device->SetFeature(report, sizeof report));
    EXPECT_EQ(sensor->ReceivedCommands().size(), 1u);
    controller.CheckIn(device);
}

TEST_F(HidDeviceTest, TransfersNeedADeviceThatIsCheckedOutAndPresent)
{
    HidDevice* listed = controller.Device(0);
    std::uint8_t report[33] = {};
    EXPECT_FALSE(listed->GetFeature(report, sizeof report));
    EXPECT_FALSE(listed->SetFeature(report, sizeof report));

    HidDevice* device = CheckOut();
    ASSERT_TRUE(device->GetFeature(report, sizeof report));
    controller.CheckIn(device);
    EXPECT_FALSE(listed->GetFeature(report, sizeof report));

    device = CheckOut();
    backend.Unplug("sim:a");
    loop.RunPending();
    EXPECT_FALSE(device->GetFeature(report, sizeof report));
    EXPECT_FALSE(device->SetFeature(report, sizeof report));
    EXPECT_EQ(sensor->ReadCount(), 1); // only the one that was allowed
    controller.CheckIn(device);
}

TEST_F(HidDeviceTest, CapsAreAskedOnceAndKept)
{
    sensor->SetFeatureReportByteLength(64);
    HidDevice* device = controller.Device(0);
    HidCaps caps;
    device->Caps(caps);
    sensor->SetFeatureReportByteLength(40);
    device->Caps(caps);
    EXPECT_EQ(caps.FeatureReportByteLength, 64);
    EXPECT_EQ(counting.lengthQueries.load(), 1);
}

TEST_F(HidDeviceTest, UnknownCapsAreAskedAgain)
{
    sensor->SetFeatureReportByteLength(0);
    HidDevice* device = controller.Device(0);
    HidCaps caps;
    device->Caps(caps);
    EXPECT_EQ(caps.FeatureReportByteLength, 0);
    sensor->SetFeatureReportByteLength(33);
    device->Caps(caps);
    EXPECT_EQ(caps.FeatureReportByteLength, 33);
    EXPECT_EQ(counting.lengthQueries.load(), 2);
}

TEST_F(HidDeviceTest, DeviceUnpluggedInsideATransferFailsIt)
{
    HidDevice* device = CheckOut();
    ASSERT_NE(device, nullptr);
    sensor->OnNextTransfer([this] { backend.Unplug("sim:a"); });

    bool got = true;
    std::thread worker([&] {
        std::uint8_t report[33] = {};
        got = device->GetFeature(report, sizeof report).Ok();
    });
    worker.join();
    EXPECT_FALSE(got);

    loop.RunPending(); // the unplug notification, posted from the worker
    EXPECT_FALSE(device->IsPluggedIn());
    controller.CheckIn(device);
    EXPECT_EQ(controller.Count(), 0);
}

// The worker keeps transferring while the UI thread takes the device away;
// every transfer after that fails and none touches a closed handle.
TEST_F(HidDeviceTest, DeviceTakenAwayWhileTheWorkerTransfers)
{
    enum class Away { Unplugged, CheckedIn };
    for (const Away away : {Away::Unplugged, Away::CheckedIn}) {
        SCOPED_TRACE(away == Away::Unplugged ? "unplugged" : "checked in");
        backend.Plug(sensor);
        loop.RunPending();
        HidDevice* device = nullptr;
        ASSERT_TRUE(controller.CheckOutByIndex(device, controller.Count() - 1));
        std::uint8_t first[33] = {};
        ASSERT_TRUE(device->GetFeature(first, sizeof first));

        std::thread worker([device] {
            std::vector<std::uint8_t> report(33);
            while (device->GetFeature(report.data(), report.size()) &&
                device->SetFeature(report.data(), report.size())) { }
        });
        HidDevice* keep = device;
        if (away == Away::Unplugged) {
            backend.Unplug("sim:a");
            loop.RunPending();
        } else {
            controller.CheckIn(device);
        }
        worker.join();
        if (away == Away::Unplugged) {
            EXPECT_FALSE(keep->IsPluggedIn());
            controller.CheckIn(device);
        } else {
            backend.Unplug("sim:a");
            loop.RunPending();
        }
        EXPECT_EQ(controller.Count(), 0);
    }
}

} // namespace
