#include "function_fs_endpoint_zero.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include <endian.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <sys/mount.h>
#include <unistd.h>

#include "hid_function_descriptors.h"
#include "system_files.h"

namespace {

void WriteBlob(int fd, const std::vector<std::uint8_t>& blob, const char* what)
{
    const ssize_t n = ::write(fd, blob.data(), blob.size());
    if (n != static_cast<ssize_t>(blob.size())) {
        throw std::runtime_error(SystemFiles::ErrnoText(std::string("writing the ") + what + " to ep0"));
    }
}

} // namespace

FunctionFsEndpointZero::FunctionFsEndpointZero(std::string mountPoint, const std::string& instance)
    : mountPoint_(std::move(mountPoint))
{
    SystemFiles::MakeDirectories(mountPoint_);
    if (::mount(instance.c_str(), mountPoint_.c_str(), "functionfs", 0, nullptr) != 0) {
        throw std::runtime_error(SystemFiles::ErrnoText("mount functionfs " + instance + " on " + mountPoint_));
    }
    mounted_ = true;
    const std::string ep0Path = mountPoint_ + "/ep0";
    ep0_ = ::open(ep0Path.c_str(), O_RDWR | O_CLOEXEC);
    if (ep0_ < 0) {
        const std::string reason = SystemFiles::ErrnoText("open " + ep0Path);
        ::umount(mountPoint_.c_str());
        throw std::runtime_error(reason);
    }
    try {
        WriteBlob(ep0_, HidFunctionDescriptors::FunctionDescriptors(), "descriptors");
        WriteBlob(ep0_, HidFunctionDescriptors::FunctionStrings(), "strings");
    } catch (...) {
        ::close(ep0_);
        ::umount(mountPoint_.c_str());
        throw;
    }
}

FunctionFsEndpointZero::~FunctionFsEndpointZero()
{
    if (ep0_ >= 0)
        ::close(ep0_);
    if (mounted_ && ::umount(mountPoint_.c_str()) != 0) {
        std::perror(("sotra-sensor-emu: umount " + mountPoint_).c_str());
    }
    ::rmdir(mountPoint_.c_str());
}

std::optional<usb_functionfs_event> FunctionFsEndpointZero::ReadEvent()
{
    usb_functionfs_event event{};
    for (;;) {
        const ssize_t n = ::read(ep0_, &event, sizeof(event));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == static_cast<ssize_t>(sizeof(event)))
            return event;
        return std::nullopt;
    }
}

bool FunctionFsEndpointZero::SendData(const usb_ctrlrequest& setup, const void* data, std::size_t length)
{
    const std::size_t n = std::min<std::size_t>(length, le16toh(setup.wLength));
    for (;;) {
        const ssize_t written = ::write(ep0_, data, n);
        if (written < 0 && errno == EINTR)
            continue;
        // EIDRM: the host gave up on the request (timeout, unplug).
        return written == static_cast<ssize_t>(n);
    }
}

std::optional<std::size_t> FunctionFsEndpointZero::ReceiveData(
    const usb_ctrlrequest& setup, std::uint8_t* buffer, std::size_t capacity)
{
    std::vector<std::uint8_t> scratch(le16toh(setup.wLength));
    for (;;) {
        const ssize_t n = ::read(ep0_, scratch.data(), scratch.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        const std::size_t got = std::min(static_cast<std::size_t>(n), capacity);
        std::copy_n(scratch.begin(), got, buffer);
        return got;
    }
}

void FunctionFsEndpointZero::Stall(const usb_ctrlrequest& setup)
{
    // The kernel stalls ep0 when asked for I/O in the wrong direction; the
    // call itself then fails with EL2HLT, which is the expected answer.
    if ((setup.bRequestType & USB_DIR_IN) != 0) {
        std::uint8_t none = 0;
        (void)!::read(ep0_, &none, 0);
    } else {
        (void)!::write(ep0_, "", 0);
    }
}
