#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hidraw_nodes.h"
#include "hidraw_path.h"
#include "report_descriptor.h"
#include "usb_port_id.h"

namespace {

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) { }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

private:
    int fd_;
};

class SysfsHidrawNodes final : public HidrawNodes {
public:
    explicit SysfsHidrawNodes(std::string sysClassHidraw) : root_(std::move(sysClassHidraw)) { }

    int CheckAccess(const std::string& node) override
    {
        const FileDescriptor fd(::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
        return fd ? 0 : errno;
    }

    std::optional<double> SecondsSinceChange(const std::string& node) override
    {
        struct stat status { };
        timespec now{};
        if (::stat(node.c_str(), &status) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0)
            return std::nullopt;
        return static_cast<double>(now.tv_sec - status.st_ctim.tv_sec) +
            static_cast<double>(now.tv_nsec - status.st_ctim.tv_nsec) * 1e-9;
    }

    std::string InstanceName(const std::string& node) override
    {
        const std::optional<std::string> name = HidrawNodeName(node);
        if (!name)
            return {};
        // hidrawN/device links to the HID device's directory, which bears its name.
        const std::string link = root_ + "/" + *name + "/device";
        char target[4096];
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
            return {};
        std::string_view text(target, static_cast<std::size_t>(length));
        const std::size_t slash = text.rfind('/');
        if (slash != std::string_view::npos)
            text.remove_prefix(slash + 1);
        return IsPlausibleInstanceName(text) ? std::string(text) : std::string();
    }

    bool ReadReportDescriptor(const std::string& node, std::vector<std::uint8_t>& bytes) override
    {
        bytes.clear();
        const std::optional<std::string> name = HidrawNodeName(node);
        if (!name)
            return false;
        const std::string file = root_ + "/" + *name + "/device/report_descriptor";
        const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd)
            return false;
        bytes.resize(kMaxReportDescriptorSize + 1);
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const ssize_t got = ::read(fd.Get(), bytes.data() + filled, bytes.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                bytes.clear();
                return false;
            }
            if (got == 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        bytes.resize(filled);
        return true;
    }

    std::string UsbPortId(const std::string& node) override
    {
        const std::optional<std::string> name = HidrawNodeName(node);
        return name ? UsbPortIdAbove(root_ + "/" + *name + "/device") : std::string();
    }

private:
    std::string root_;
};

} // namespace

std::shared_ptr<HidrawNodes> MakeSysfsHidrawNodes(std::string sysClassHidraw)
{
    return std::make_shared<SysfsHidrawNodes>(std::move(sysClassHidraw));
}
