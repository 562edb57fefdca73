#pragma once

#include <functional>
#include <memory>

#include "hid_backend.h"
#include "hid_event_loop.h"
#include "win32_owners.h"

// Hears of HID devices coming and going: a message-only window registered
// for arrivals and removals of the HID device interface. Each
// WM_DEVICECHANGE that tells of one posts onChange through the event loop;
// a burst of them (one device brings several interfaces) posts it once.
//
// The window belongs to the thread that makes the watch, which must be the
// loop's thread and pump Windows messages; the watch is destroyed there too.
// Destroying it unregisters, destroys the window and cancels a pending post.
class DeviceChangeWindow final : public HidChangeWatch {
public:
    // Null when the window or the registration cannot be had (the caller
    // then polls).
    static std::unique_ptr<DeviceChangeWindow> Create(HidEventLoop& loop, std::function<void()> onChange);
    ~DeviceChangeWindow() override;
    DeviceChangeWindow(const DeviceChangeWindow&) = delete;
    DeviceChangeWindow& operator=(const DeviceChangeWindow&) = delete;

    HWND Window() const noexcept { return window_.get(); }

    // Whether WM_DEVICECHANGE with these parameters tells of a HID device
    // interface that arrived or was removed. The data is checked before use.
    static bool IsHidInterfaceChange(WPARAM event, LPARAM data) noexcept;

private:
    DeviceChangeWindow(HidEventLoop& loop, std::function<void()> onChange);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void PostChange();

    HidEventLoop& loop_;
    std::function<void()> onChange_;
    HidEventLoop::Handle pending_ = 0; // the posted onChange not yet run
    UniqueWindow window_;
    UniqueDeviceNotification registration_; // released before the window goes
};
