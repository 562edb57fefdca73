#include <unistd.h>

#include "udev_calls.h"

namespace {

class LibudevCalls final : public UdevCalls {
public:
    udev* New() override { return udev_new(); }
    void Unref(udev* context) override { udev_unref(context); }
    udev_monitor* NewMonitorFromNetlink(udev* context, const char* source) override
    {
        return udev_monitor_new_from_netlink(context, source);
    }
    void UnrefMonitor(udev_monitor* monitor) override { udev_monitor_unref(monitor); }
    int FilterAddMatchSubsystem(udev_monitor* monitor, const char* subsystem) override
    {
        return udev_monitor_filter_add_match_subsystem_devtype(monitor, subsystem, nullptr);
    }
    int EnableReceiving(udev_monitor* monitor) override { return udev_monitor_enable_receiving(monitor); }
    int GetFd(udev_monitor* monitor) override { return udev_monitor_get_fd(monitor); }
    udev_device* ReceiveDevice(udev_monitor* monitor) override { return udev_monitor_receive_device(monitor); }
    const char* GetAction(udev_device* device) override { return udev_device_get_action(device); }
    void UnrefDevice(udev_device* device) override { udev_device_unref(device); }
    // udevd creates its control socket here while it runs (containers and
    // minimal systems have none, and then only the kernel source speaks).
    bool DaemonRunning() override { return ::access("/run/udev/control", F_OK) == 0; }
};

} // namespace

std::shared_ptr<UdevCalls> MakeLibudevCalls()
{
    return std::make_shared<LibudevCalls>();
}
