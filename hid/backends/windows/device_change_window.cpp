#include "device_change_window.h"

#include <cstddef>
#include <utility>

namespace {

constexpr wchar_t kWindowClass[] = L"SotraHidDeviceChangeWindow";

// The module this code lives in, so the class is ours also when linked into
// a DLL.
HINSTANCE OwnModule() noexcept
{
    HMODULE module = nullptr;
    ::GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, kWindowClass, &module);
    return module;
}

GUID HidInterfaceGuid() noexcept
{
    GUID guid{};
    ::HidD_GetHidGuid(&guid);
    return guid;
}

} // namespace

std::unique_ptr<DeviceChangeWindow> DeviceChangeWindow::Create(HidEventLoop& loop, std::function<void()> onChange)
{
    // Registered once for the process; it stays until the process ends.
    static const bool classRegistered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &DeviceChangeWindow::WindowProc;
        windowClass.hInstance = OwnModule();
        windowClass.lpszClassName = kWindowClass;
        return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!classRegistered)
        return nullptr;

    std::unique_ptr<DeviceChangeWindow> watch(new DeviceChangeWindow(loop, std::move(onChange)));
    watch->window_.reset(
        ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, OwnModule(), watch.get()));
    if (!watch->window_)
        return nullptr;

    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = HidInterfaceGuid();
    watch->registration_.reset(
        ::RegisterDeviceNotificationW(watch->window_.get(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE));
    if (!watch->registration_)
        return nullptr;
    return watch;
}

DeviceChangeWindow::DeviceChangeWindow(HidEventLoop& loop, std::function<void()> onChange)
    : loop_(loop), onChange_(std::move(onChange))
{ }

DeviceChangeWindow::~DeviceChangeWindow()
{
    // Messages that arrive while the window is being destroyed find no watch.
    if (window_)
        ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    registration_.reset();
    window_.reset();
    loop_.Cancel(pending_);
}

bool DeviceChangeWindow::IsHidInterfaceChange(WPARAM event, LPARAM data) noexcept
{
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
        return false;
    if (data == 0)
        return false;
    // Only the header is known to be there until it names its kind and size.
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name))
        return false;
    const auto* deviceInterface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
    return deviceInterface->dbcc_classguid == HidInterfaceGuid();
}

LRESULT CALLBACK DeviceChangeWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    } else if (message == WM_DEVICECHANGE) {
        auto* watch = reinterpret_cast<DeviceChangeWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (watch != nullptr && IsHidInterfaceChange(wParam, lParam)) {
            watch->PostChange();
            return TRUE;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void DeviceChangeWindow::PostChange()
{
    if (pending_ != 0)
        return;
    pending_ = loop_.Post([this] {
        pending_ = 0;
        // A copy, so the handler may even destroy the watch.
        const std::function<void()> onChange = onChange_;
        if (onChange)
            onChange();
    });
}
