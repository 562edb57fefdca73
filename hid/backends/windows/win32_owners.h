#pragma once

#include <memory>
#include <type_traits>

#include "windows_hid_api.h"

// Owners for the Win32 objects the backend makes, so every one is released
// on every way out. Each is a std::unique_ptr whose deleter knows the one
// call that frees its kind; an empty owner holds null.

struct HandleCloser {
    void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// CreateFile reports failure as INVALID_HANDLE_VALUE, not null: owns the
// handle only when there is one.
inline UniqueHandle OwnFileHandle(HANDLE handle) noexcept
{
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

struct DeviceInfoListDestroyer {
    void operator()(HDEVINFO list) const noexcept { ::SetupDiDestroyDeviceInfoList(list); }
};
using UniqueDeviceInfoList = std::unique_ptr<void, DeviceInfoListDestroyer>;

// SetupDiGetClassDevs also fails with INVALID_HANDLE_VALUE.
inline UniqueDeviceInfoList OwnDeviceInfoList(HDEVINFO list) noexcept
{
    return UniqueDeviceInfoList(list == INVALID_HANDLE_VALUE ? nullptr : list);
}

struct PreparsedDataFreer {
    void operator()(PHIDP_PREPARSED_DATA data) const noexcept { ::HidD_FreePreparsedData(data); }
};
using UniquePreparsedData = std::unique_ptr<std::remove_pointer_t<PHIDP_PREPARSED_DATA>, PreparsedDataFreer>;

struct WindowDestroyer {
    void operator()(HWND window) const noexcept { ::DestroyWindow(window); }
};
// DestroyWindow works only on the thread that made the window.
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

struct DeviceNotificationUnregisterer {
    void operator()(HDEVNOTIFY registration) const noexcept { ::UnregisterDeviceNotification(registration); }
};
using UniqueDeviceNotification = std::unique_ptr<void, DeviceNotificationUnregisterer>;
