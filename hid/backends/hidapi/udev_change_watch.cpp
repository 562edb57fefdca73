#include "udev_change_watch.h"

#include <cstring>

namespace {

// Events read per wake-up at most, so a storm of events cannot hold the UI
// thread; the socket stays readable and the loop calls back for the rest.
constexpr int kMaxEventsPerWake = 64;

struct ContextRelease {
    UdevCalls* Calls;
    void operator()(udev* context) const { Calls->Unref(context); }
};
struct MonitorRelease {
    UdevCalls* Calls;
    void operator()(udev_monitor* monitor) const { Calls->UnrefMonitor(monitor); }
};
struct DeviceRelease {
    UdevCalls* Calls;
    void operator()(udev_device* device) const { Calls->UnrefDevice(device); }
};

using ContextPtr = std::unique_ptr<udev, ContextRelease>;
using MonitorPtr = std::unique_ptr<udev_monitor, MonitorRelease>;
using DevicePtr = std::unique_ptr<udev_device, DeviceRelease>;

bool IsAddOrRemove(const char* action)
{
    return action != nullptr && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0);
}

class UdevChangeWatch final : public HidChangeWatch {
public:
    UdevChangeWatch(std::shared_ptr<UdevCalls> calls, ContextPtr context, MonitorPtr monitor, HidEventLoop& loop,
        std::function<void()> onChange)
        : calls_(std::move(calls)),
          context_(std::move(context)),
          monitor_(std::move(monitor)),
          loop_(loop),
          onChange_(std::move(onChange))
    {
        const int fd = calls_->GetFd(monitor_.get());
        watch_ = loop_.WatchReadable(fd, [this] { ReadEvents(); });
    }

    ~UdevChangeWatch() override { loop_.Cancel(watch_); }

    UdevChangeWatch(const UdevChangeWatch&) = delete;
    UdevChangeWatch& operator=(const UdevChangeWatch&) = delete;

private:
    void ReadEvents()
    {
        // One pass of the controller sees every change that has happened, so
        // a burst of events (a hub coming back from suspend) costs one pass.
        bool changed = false;
        for (int n = 0; n < kMaxEventsPerWake; ++n) {
            const DevicePtr device(calls_->ReceiveDevice(monitor_.get()), DeviceRelease{calls_.get()});
            if (!device)
                break;
            changed = IsAddOrRemove(calls_->GetAction(device.get())) || changed;
        }
        if (changed && onChange_) {
            // A copy, called last: the handler may even drop this watch.
            const std::function<void()> handler = onChange_;
            handler();
        }
    }

    std::shared_ptr<UdevCalls> calls_; // declared first: outlives the handles
    ContextPtr context_;
    MonitorPtr monitor_; // holds a reference to context_, released before it
    HidEventLoop& loop_;
    std::function<void()> onChange_;
    HidEventLoop::Handle watch_ = 0;
};

} // namespace

std::unique_ptr<HidChangeWatch> StartUdevChangeWatch(
    std::shared_ptr<UdevCalls> calls, HidEventLoop& loop, std::function<void()> onChange)
{
    if (!calls)
        return nullptr;
    ContextPtr context(calls->New(), ContextRelease{calls.get()});
    if (!context)
        return nullptr;
    const char* source = calls->DaemonRunning() ? "udev" : "kernel";
    MonitorPtr monitor(calls->NewMonitorFromNetlink(context.get(), source), MonitorRelease{calls.get()});
    if (!monitor || calls->FilterAddMatchSubsystem(monitor.get(), "hidraw") < 0 ||
        calls->EnableReceiving(monitor.get()) < 0 || calls->GetFd(monitor.get()) < 0)
        return nullptr;
    return std::make_unique<UdevChangeWatch>(
        std::move(calls), std::move(context), std::move(monitor), loop, std::move(onChange));
}
