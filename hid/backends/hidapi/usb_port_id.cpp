#include "usb_port_id.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The kernel's numbers are short; anything longer is not what it wrote.
constexpr std::size_t kMaxBusDigits = 3;
constexpr std::size_t kMaxDevpathLength = 32; // 7 tiers of hubs, port numbers up to 3 digits
// HID device, USB interface, USB device: a little slack for odd drivers.
constexpr int kMaxLevelsUp = 4;

std::string_view TrimEnd(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool IsNumber(std::string_view text, std::size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Reads a small sysfs attribute whole; nullopt-like empty on failure.
bool ReadSmallFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[64];
    ssize_t got = 0;
    do {
        got = ::read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got < 0)
        return false;
    text.assign(buffer, static_cast<std::size_t>(got));
    return true;
}

} // namespace

std::string ComposeUsbPortId(std::string_view busnum, std::string_view devpath)
{
    busnum = TrimEnd(busnum);
    devpath = TrimEnd(devpath);
    if (!IsNumber(busnum, kMaxBusDigits) || devpath.empty() || devpath.size() > kMaxDevpathLength)
        return {};
    std::string_view rest = devpath;
    while (true) {
        const std::size_t dot = rest.find('.');
        if (!IsNumber(rest.substr(0, dot), kMaxBusDigits))
            return {};
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    return "usb-" + std::string(busnum) + "-" + std::string(devpath);
}

std::string UsbPortIdAbove(const std::string& sysfsDeviceDir)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(sysfsDeviceDir.c_str(), nullptr), &std::free);
    if (!resolved)
        return {};
    std::string dir = resolved.get();
    for (int level = 0; level <= kMaxLevelsUp && dir.size() > 1; ++level) {
        std::string busnum;
        std::string devpath;
        if (ReadSmallFile(dir + "/busnum", busnum) && ReadSmallFile(dir + "/devpath", devpath))
            return ComposeUsbPortId(busnum, devpath);
        const std::size_t slash = dir.rfind('/');
        if (slash == std::string::npos || slash == 0)
            break;
        dir.resize(slash);
    }
    return {};
}
