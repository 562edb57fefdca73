#include "windows_hid_backend.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "device_change_window.h"
#include "m_string.h"
#include "usb_port_id_windows.h"
#include "win32_owners.h"
#include "windows_error.h"
#include "windows_hid_handle.h"
#include "windows_text.h"

namespace {

// A USB string descriptor holds at most 126 UTF-16 units; one more for the
// terminator the driver adds.
constexpr std::size_t kDeviceStringCapacity = 127;
// The longest path Windows knows, in units, plus the detail's own header.
constexpr DWORD kMaxInterfaceDetailBytes =
    static_cast<DWORD>(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) + 32768 * sizeof(wchar_t));

using DeviceStringReader = BOOLEAN(NTAPI*)(HANDLE, PVOID, ULONG);

// The interface's path, and the device node it belongs to in deviceData.
std::wstring InterfacePath(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& interfaceData, SP_DEVINFO_DATA& deviceData)
{
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailW(list, &interfaceData, nullptr, 0, &required, nullptr);
    constexpr DWORD pathOffset = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath));
    if (required <= pathOffset || required > kMaxInterfaceDetailBytes)
        return {};

    // Bytes from the allocator are aligned for any structure.
    std::vector<std::byte> storage(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    deviceData.cbSize = sizeof deviceData;
    if (!::SetupDiGetDeviceInterfaceDetailW(list, &interfaceData, detail, required, nullptr, &deviceData))
        return {};
    const std::u16string path = BoundedWideText(detail->DevicePath, (required - pathOffset) / sizeof(wchar_t));
    return {path.begin(), path.end()};
}

// Zero access rights are enough for attributes, strings and the preparsed
// data, and succeed on devices that the system or another program holds.
UniqueHandle OpenForQuery(const std::wstring& path)
{
    return OwnFileHandle(
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
}

std::u16string ReadDeviceString(DeviceStringReader read, HANDLE device)
{
    wchar_t buffer[kDeviceStringCapacity] = {};
    if (!read(device, buffer, static_cast<ULONG>(sizeof buffer)))
        return {};
    return BoundedWideText(buffer, kDeviceStringCapacity);
}

std::optional<HidDeviceInfo> DescribeDevice(const std::wstring& path)
{
    const UniqueHandle device = OpenForQuery(path);
    if (!device)
        return std::nullopt;
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!::HidD_GetAttributes(device.get(), &attributes))
        return std::nullopt;

    HidDeviceInfo info;
    info.Path = WideToUtf8(path);
    info.VendorID = attributes.VendorID;
    info.ProductID = attributes.ProductID;
    info.VendorName = ReadDeviceString(&::HidD_GetManufacturerString, device.get());
    info.ProductName = ReadDeviceString(&::HidD_GetProductString, device.get());
    info.Serial = Utf16ToUtf8(ReadDeviceString(&::HidD_GetSerialNumberString, device.get()));
    return info;
}

// Our paths never hold a NUL; one would cut the path short at the system.
std::optional<std::wstring> SystemPath(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    return Utf8ToWide(path);
}

} // namespace

std::vector<HidDeviceInfo> WindowsHidBackend::Enumerate()
{
    std::vector<HidDeviceInfo> devices;
    GUID hidGuid{};
    ::HidD_GetHidGuid(&hidGuid);
    const UniqueDeviceInfoList list =
        OwnDeviceInfoList(::SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!list)
        return devices;

    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    // Ends at ERROR_NO_MORE_ITEMS, or at any other failure with what was found.
    for (DWORD index = 0; ::SetupDiEnumDeviceInterfaces(list.get(), nullptr, &hidGuid, index, &interfaceData);
         ++index) {
        SP_DEVINFO_DATA deviceData{};
        const std::wstring path = InterfacePath(list.get(), interfaceData, deviceData);
        if (path.empty())
            continue;
        if (std::optional<HidDeviceInfo> info = DescribeDevice(path)) {
            info->PortId = WindowsUsbPortIdAbove(deviceData.DevInst);
            devices.push_back(std::move(*info));
        }
    }
    return devices;
}

HidOpenResult WindowsHidBackend::Open(const std::string& path)
{
    const std::optional<std::wstring> systemPath = SystemPath(path);
    if (!systemPath)
        return OpenFailure(path, ERROR_INVALID_NAME);
    UniqueHandle device = OwnFileHandle(::CreateFileW(systemPath->c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device)
        return OpenFailure(path, ::GetLastError());
    return HidOpenResult::Opened(std::make_unique<WindowsHidHandle>(std::move(device)));
}

std::uint16_t WindowsHidBackend::FeatureReportByteLength(const std::string& path)
{
    const std::optional<std::wstring> systemPath = SystemPath(path);
    if (!systemPath)
        return 0;
    const UniqueHandle device = OpenForQuery(*systemPath);
    if (!device)
        return 0;
    PHIDP_PREPARSED_DATA raw = nullptr;
    if (!::HidD_GetPreparsedData(device.get(), &raw))
        return 0;
    const UniquePreparsedData preparsed(raw);
    HIDP_CAPS caps{};
    if (::HidP_GetCaps(preparsed.get(), &caps) != HIDP_STATUS_SUCCESS)
        return 0;
    return caps.FeatureReportByteLength;
}

std::unique_ptr<HidChangeWatch> WindowsHidBackend::WatchChanges(HidEventLoop& loop, std::function<void()> onChange)
{
    return DeviceChangeWindow::Create(loop, std::move(onChange));
}
