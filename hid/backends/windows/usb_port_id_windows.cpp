#include "usb_port_id_windows.h"

#include <cstddef>

#include "m_string.h"
#include "windows_text.h"

namespace {

// The system's location strings are short; anything longer is not its own.
constexpr std::size_t kMaxLocationPath = 200;
constexpr std::size_t kMaxLocationPaths = 8;
// A property buffer for the multi-string of paths, in UTF-16 units.
constexpr std::size_t kPropertyUnits = 1024;
// HID device, USB interface (composite devices), USB device: a little slack.
constexpr int kMaxLevelsUp = 4;

constexpr std::string_view kUsbRootSegment = "USBROOT(";

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Upper(text[i]) != Upper(prefix[i]))
            return false;
    }
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsNumber(std::string_view text, std::size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits)
        return false;
    for (const char c : text) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

// One step of a location path: NAME(ARGUMENT), such as PCI(1400), USB(4)
// or ACPI(_SB_).
bool IsPathSegment(std::string_view segment)
{
    const std::size_t open = segment.find('(');
    if (open == 0 || open == std::string_view::npos || segment.size() < open + 3 || segment.back() != ')')
        return false;
    for (const char c : segment.substr(0, open)) {
        if (!(c >= 'A' && c <= 'Z') && c != '_')
            return false;
    }
    for (const char c : segment.substr(open + 1, segment.size() - open - 2)) {
        if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && !IsDigit(c) && c != '_')
            return false;
    }
    return true;
}

// A path from the root through a USB root hub, ending at a USB port:
// "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)#USB(1)".
bool IsUsbPortPath(std::string_view path)
{
    if (path.empty() || path.size() > kMaxLocationPath)
        return false;
    bool throughRootHub = false;
    bool atUsbPort = false;
    std::string_view rest = path;
    while (true) {
        const std::size_t hash = rest.find('#');
        const std::string_view segment = rest.substr(0, hash);
        if (!IsPathSegment(segment))
            return false;
        if (segment.substr(0, kUsbRootSegment.size()) == kUsbRootSegment)
            throughRootHub = true;
        atUsbPort =
            throughRootHub && segment.substr(0, 4) == "USB(" && IsNumber(segment.substr(4, segment.size() - 5), 3);
        if (hash == std::string_view::npos)
            break;
        rest.remove_prefix(hash + 1);
    }
    return atUsbPort;
}

// "Port_#0004.Hub_#0002" into its two numbers.
bool ParseLocationInfo(std::string_view info, unsigned& port, unsigned& hub)
{
    constexpr std::string_view kPort = "Port_#";
    constexpr std::string_view kHub = ".Hub_#";
    if (info.substr(0, kPort.size()) != kPort)
        return false;
    info.remove_prefix(kPort.size());
    const std::size_t dot = info.find('.');
    const std::string_view portDigits = info.substr(0, dot);
    if (dot == std::string_view::npos || info.substr(dot, kHub.size()) != kHub)
        return false;
    const std::string_view hubDigits = info.substr(dot + kHub.size());
    if (!IsNumber(portDigits, 4) || !IsNumber(hubDigits, 4))
        return false;
    port = 0;
    for (const char c : portDigits)
        port = port * 10 + static_cast<unsigned>(c - '0');
    hub = 0;
    for (const char c : hubDigits)
        hub = hub * 10 + static_cast<unsigned>(c - '0');
    return port != 0;
}

std::string DeviceInstanceId(DEVINST node)
{
    wchar_t buffer[MAX_DEVICE_ID_LEN + 1] = {};
    if (::CM_Get_Device_IDW(node, buffer, MAX_DEVICE_ID_LEN + 1, 0) != CR_SUCCESS)
        return {};
    return Utf16ToUtf8(BoundedWideText(buffer, MAX_DEVICE_ID_LEN + 1));
}

// A string or multi-string property of a device node, NULs kept; empty when
// it is missing, of another type or longer than the buffer.
std::string RegistryText(DEVINST node, ULONG property)
{
    wchar_t buffer[kPropertyUnits] = {};
    ULONG type = 0;
    ULONG bytes = sizeof buffer;
    if (::CM_Get_DevNode_Registry_PropertyW(node, property, &type, buffer, &bytes, 0) != CR_SUCCESS)
        return {};
    if ((type != REG_SZ && type != REG_MULTI_SZ) || bytes > sizeof buffer)
        return {};
    std::u16string units;
    units.reserve(bytes / sizeof(wchar_t));
    for (std::size_t i = 0; i < bytes / sizeof(wchar_t); ++i)
        units.push_back(static_cast<char16_t>(buffer[i]));
    return Utf16ToUtf8(units);
}

} // namespace

bool IsUsbDeviceInstanceId(std::string_view instanceId)
{
    if (instanceId.size() > MAX_DEVICE_ID_LEN || !StartsWithNoCase(instanceId, "USB\\VID_"))
        return false;
    const std::size_t end = instanceId.find('\\', 4);
    if (end == std::string_view::npos)
        return false;
    const std::string_view hardware = instanceId.substr(4, end - 4);
    for (std::size_t i = 0; i + 4 <= hardware.size(); ++i) {
        if (StartsWithNoCase(hardware.substr(i), "&MI_"))
            return false;
    }
    return true;
}

std::string ComposeWindowsUsbPortId(std::string_view locationPaths, std::string_view locationInfo)
{
    std::string_view rest = locationPaths;
    for (std::size_t count = 0; !rest.empty() && count < kMaxLocationPaths; ++count) {
        const std::size_t nul = rest.find('\0');
        const std::string_view path = rest.substr(0, nul);
        if (IsUsbPortPath(path))
            return "usb-" + std::string(path);
        if (nul == std::string_view::npos)
            break;
        rest.remove_prefix(nul + 1);
    }
    // A REG_SZ may carry its terminator.
    while (!locationInfo.empty() && locationInfo.back() == '\0')
        locationInfo.remove_suffix(1);
    unsigned port = 0;
    unsigned hub = 0;
    if (ParseLocationInfo(locationInfo, port, hub))
        return "usb-hub" + std::to_string(hub) + "-port" + std::to_string(port);
    return {};
}

std::string WindowsUsbPortIdAbove(DEVINST device)
{
    DEVINST node = device;
    for (int level = 0; level <= kMaxLevelsUp; ++level) {
        if (IsUsbDeviceInstanceId(DeviceInstanceId(node)))
            return ComposeWindowsUsbPortId(
                RegistryText(node, CM_DRP_LOCATION_PATHS), RegistryText(node, CM_DRP_LOCATION_INFORMATION));
        DEVINST parent = 0;
        if (::CM_Get_Parent(&parent, node, 0) != CR_SUCCESS)
            return {};
        node = parent;
    }
    return {};
}
