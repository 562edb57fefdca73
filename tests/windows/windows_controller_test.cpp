#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hid_controller.h"
#include "manual_event_loop.h"
#include "running_under_wine.h"
#include "windows_hid_backend.h"

// The controller on the real Windows backend, against the HID devices that
// Wine itself provides (a mouse and a keyboard): what the link sees of a
// Windows machine without the sensor.

namespace {

class WindowsControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RunningUnderWine())
            GTEST_SKIP() << "needs Wine's virtual HID devices";
        controller_ = std::make_unique<HidController>(backend_, loop_);
        controller_->SetOnArrival([this](HidDevice& device) { arrived_.push_back(device.ProductName()); });
        controller_->SetOnDeviceUnplug([this](HidDevice&) { ++unplugged_; });
        loop_.RunPending();
    }
    int IndexOf(const std::u16string& product) const
    {
        for (int i = 0; i < controller_->Count(); ++i)
            if (controller_->Device(i)->ProductName() == product)
                return i;
        return -1;
    }

    WindowsHidBackend backend_;
    ManualEventLoop loop_;
    std::unique_ptr<HidController> controller_;
    std::vector<std::u16string> arrived_;
    int unplugged_ = 0;
};

TEST_F(WindowsControllerTest, ReportsEachPresentDeviceOnceAndWatchesWithoutPolling)
{
    EXPECT_EQ(static_cast<std::size_t>(controller_->Count()), backend_.Enumerate().size());
    EXPECT_EQ(arrived_.size(), static_cast<std::size_t>(controller_->Count()));
    EXPECT_GE(IndexOf(u"Wine HID mouse"), 0);
    // The change window took the place of the polling timer.
    EXPECT_EQ(loop_.TimerCount(), 0u);

    // Paths stay the same from one listing to the next: nothing comes or goes.
    controller_->DeviceChange();
    EXPECT_EQ(arrived_.size(), static_cast<std::size_t>(controller_->Count()));
    EXPECT_EQ(unplugged_, 0);
}

TEST_F(WindowsControllerTest, CheckedOutDeviceWithoutFeatureReportsFailsTransfers)
{
    const int index = IndexOf(u"Wine HID mouse");
    ASSERT_GE(index, 0);
    HidDevice* device = nullptr;
    ASSERT_TRUE(controller_->CheckOutByIndex(device, index));
    HidCaps caps;
    device->Caps(caps);
    EXPECT_EQ(caps.FeatureReportByteLength, 0);
    std::uint8_t report[33] = {};
    EXPECT_FALSE(device->GetFeature(report, sizeof report));
    EXPECT_FALSE(device->SetFeature(report, sizeof report));
    controller_->CheckIn(device);
    EXPECT_EQ(device, nullptr);
}

} // namespace
