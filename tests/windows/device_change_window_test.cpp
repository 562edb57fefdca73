/*
 * Tests the device-change window against in-memory notifications. IsHidInterfaceChange is checked
 * on its own, on records built here. The window tests create the window on a ManualEventLoop,
 * deliver WM_DEVICECHANGE with SendMessageW, and then run the loop by hand. This lets them count
 * pending posts and callback runs separately. Those tests skip when the system will not make the
 * window.
 */
#include <gtest/gtest.h>

#include <memory>

#include "device_change_window.h"
#include "manual_event_loop.h"

namespace {

// The system's HID interface class; notifications of it should be heard, and notifications of any
// other class should not.
GUID HidGuid()
{
    GUID guid{};
    ::HidD_GetHidGuid(&guid);
    return guid;
}

// A notification as the system delivers it: the interface record followed
// by the device's path.
struct InterfaceNotification {
    DEV_BROADCAST_DEVICEINTERFACE_W Record{};
    // Room after the record for a device path, so the notification has the shape of one the system
    // sends.
    wchar_t PathTail[64] = {};

    explicit InterfaceNotification(const GUID& interfaceClass)
    {
        // The size covers the whole struct, path tail included, so the class lies well inside it.
        Record.dbcc_size = sizeof *this;
        Record.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        Record.dbcc_classguid = interfaceClass;
    }
    // The record's address, passed as the message's lParam.
    LPARAM Data() { return reinterpret_cast<LPARAM>(&Record); }
};

TEST(DeviceChangeWindow, HearsHidArrivalsAndRemovalsOnly)
{
    InterfaceNotification hid(HidGuid());
    EXPECT_TRUE(DeviceChangeWindow::IsHidInterfaceChange(DBT_DEVICEARRIVAL, hid.Data()));
    EXPECT_TRUE(DeviceChangeWindow::IsHidInterfaceChange(DBT_DEVICEREMOVECOMPLETE, hid.Data()));
    EXPECT_FALSE(DeviceChangeWindow::IsHidInterfaceChange(DBT_DEVICEQUERYREMOVE, hid.Data()));
    // Zero lParam means no record: nodes changing carry none, and an arrival without one is
    // refused.
    EXPECT_FALSE(DeviceChangeWindow::IsHidInterfaceChange(DBT_DEVNODES_CHANGED, 0));
    EXPECT_FALSE(DeviceChangeWindow::IsHidInterfaceChange(DBT_DEVICEARRIVAL, 0));

    GUID other = HidGuid();
    // One bit flipped, so the class differs from HID only slightly.
    other.Data1 ^= 1;
    InterfaceNotification otherClass(other);
    EXPECT_FALSE(DeviceChangeWindow::IsHidInterfaceChange(DBT_DEVICEARRIVAL, otherClass.Data()));

    InterfaceNotification volume(HidGuid());
    volume.Record.dbcc_devicetype = DBT_DEVTYP_VOLUME;
    EXPECT_FALSE(DeviceChangeWindow::IsHidInterfaceChange(DBT_DEVICEARRIVAL, volume.Data()));

    // A record too short to hold the class is not read past its size.
    InterfaceNotification truncated(HidGuid());
    truncated.Record.dbcc_size = sizeof(DEV_BROADCAST_HDR);
    EXPECT_FALSE(DeviceChangeWindow::IsHidInterfaceChange(DBT_DEVICEARRIVAL, truncated.Data()));
}

class DeviceChangeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback only counts its runs, so each test can compare changes_ before and after
        // RunPending.
        watch_ = DeviceChangeWindow::Create(loop_, [this] { ++changes_; });
        if (!watch_)
            GTEST_SKIP() << "this system gives no device notifications to a message-only window (error "
                         << ::GetLastError() << ")";
    }
    LRESULT Send(WPARAM event, InterfaceNotification& notification)
    {
        return ::SendMessageW(watch_->Window(), WM_DEVICECHANGE, event, notification.Data());
    }

    ManualEventLoop loop_;
    int changes_ = 0;
    std::unique_ptr<DeviceChangeWindow> watch_;
};

TEST_F(DeviceChangeWindowTest, ChangePostsOnChangeThroughTheLoop)
{
    InterfaceNotification hid(HidGuid());
    EXPECT_EQ(Send(DBT_DEVICEARRIVAL, hid), TRUE);
    EXPECT_EQ(changes_, 0) << "onChange runs from the loop, not inside the window procedure";
    loop_.RunPending();
    EXPECT_EQ(changes_, 1);

    Send(DBT_DEVICEREMOVECOMPLETE, hid);
    loop_.RunPending();
    EXPECT_EQ(changes_, 2);
}

TEST_F(DeviceChangeWindowTest, BurstOfNotificationsPostsOnce)
{
    InterfaceNotification hid(HidGuid());
    for (int i = 0; i < 3; ++i)
        Send(DBT_DEVICEARRIVAL, hid);
    // Three notifications sent before the loop runs leave one pending post, so onChange runs once
    // for the burst.
    EXPECT_EQ(loop_.PendingCount(), 1u);
    loop_.RunPending();
    EXPECT_EQ(changes_, 1);
}

TEST_F(DeviceChangeWindowTest, OtherNotificationsPostNothing)
{
    InterfaceNotification volume(HidGuid());
    volume.Record.dbcc_devicetype = DBT_DEVTYP_VOLUME;
    Send(DBT_DEVICEARRIVAL, volume);
    EXPECT_EQ(loop_.PendingCount(), 0u);
}

TEST_F(DeviceChangeWindowTest, DestroyingTheWatchRemovesTheWindowAndThePendingChange)
{
    InterfaceNotification hid(HidGuid());
    Send(DBT_DEVICEARRIVAL, hid);
    const HWND window = watch_->Window();
    // Destroying the watch destroys its window and drops the post already queued, so the
    // RunPending below runs nothing.
    watch_.reset();
    EXPECT_FALSE(::IsWindow(window));
    loop_.RunPending();
    EXPECT_EQ(changes_, 0);
}

TEST_F(DeviceChangeWindowTest, WatchesCanBeMadeAgainAndSideBySide)
{
    int secondChanges = 0;
    // A second watch on the same loop while the first lives; a notification sent to it reaches
    // only its own callback.
    std::unique_ptr<DeviceChangeWindow> second = DeviceChangeWindow::Create(loop_, [&] { ++secondChanges; });
    ASSERT_NE(second, nullptr);
    InterfaceNotification hid(HidGuid());
    ::SendMessageW(second->Window(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, hid.Data());
    loop_.RunPending();
    EXPECT_EQ(secondChanges, 1);
    EXPECT_EQ(changes_, 0);
}

} // namespace
