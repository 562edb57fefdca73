#include "hid_controller.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "hid_platform.h"
#include "log.h"
#include "manual_event_loop.h"

namespace {

constexpr int kPollIntervalMs = 1000;

// Stands in when the app installed no platform backend: no HID support
// means no devices, not a crash.
class NoDevicesBackend final : public HidBackend {
public:
    std::vector<HidDeviceInfo> Enumerate() override { return {}; }
    HidOpenResult Open(const std::string&) override { return HidOpenResult::Failed(HidFailure::Io, "no HID backend"); }
    std::uint16_t FeatureReportByteLength(const std::string&) override { return 0; }
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop&, std::function<void()>) override { return nullptr; }
};

HidBackend& PlatformBackendOrNone()
{
    if (HidBackend* backend = HidPlatform::Backend())
        return *backend;
    LogMessage(u"No HID backend installed: no devices will be found", kLogError, LogSource::Hid);
    static NoDevicesBackend none;
    return none;
}

HidEventLoop& PlatformLoopOrIdle()
{
    if (HidEventLoop* loop = HidPlatform::EventLoop())
        return *loop;
    // Never run: the controller then simply reports nothing.
    static ManualEventLoop idle;
    return idle;
}

} // namespace

// Keeps devices that are dropped during a pass over the list alive until the
// outermost pass ends, so no handler or snapshot ever sees a freed device.
class HidController::IterationGuard {
public:
    explicit IterationGuard(HidController& controller) : controller_(controller) { ++controller_.iterationDepth_; }
    ~IterationGuard()
    {
        if (--controller_.iterationDepth_ == 0)
            controller_.dropped_.clear();
    }
    IterationGuard(const IterationGuard&) = delete;
    IterationGuard& operator=(const IterationGuard&) = delete;

private:
    HidController& controller_;
};

HidController::HidController() : HidController(PlatformBackendOrNone(), PlatformLoopOrIdle()) { }

HidController::HidController(HidBackend& backend, HidEventLoop& loop)
    : backend_(backend),
      loop_(loop),
      alive_(std::make_shared<HidController*>(this)),
      accessRetry_(loop, WhileAlive(&HidController::RetryAccess))
{
    StartWatching();
}

HidController::~HidController()
{
    alive_.reset();
    loop_.Cancel(firstListing_);
    loop_.Cancel(pollTimer_);
    watch_.reset();
    // No OnUnplug here: the owner is going away, not the devices.
    dropped_.clear();
    devices_.clear();
}

void HidController::StartWatching()
{
    // The watch comes first, so a device that arrives between it and the
    // first listing is not missed (at worst it is looked for twice).
    watch_ = backend_.WatchChanges(loop_, WhileAlive(&HidController::DeviceChange));
    if (!watch_)
        pollTimer_ = loop_.StartTimer(kPollIntervalMs, WhileAlive(&HidController::DeviceChange));
    firstListing_ = loop_.Post(WhileAlive(&HidController::FirstListing));
}

HidEventLoop::Callback HidController::WhileAlive(void (HidController::*fn)())
{
    std::weak_ptr<HidController*> token = alive_;
    return [token, fn] {
        if (const auto self = token.lock())
            ((**self).*fn)();
    };
}

void HidController::FirstListing()
{
    firstListing_ = 0;
    DeviceChange();
}

void HidController::SetOnDeviceUnplug(DeviceEvent handler)
{
    onDeviceUnplug_ = std::move(handler);
    for (const auto& device : devices_)
        device->OnUnplug = onDeviceUnplug_;
}

void HidController::DeviceChange()
{
    if (inDeviceChange_) {
        changePending_ = true;
        return;
    }
    inDeviceChange_ = true;
    struct ResetFlag {
        bool& flag;
        ~ResetFlag() { flag = false; }
    } reset{inDeviceChange_};
    // The change may be the udev event that follows the rule granting access,
    // so devices that were waiting for it are tried again once the list is
    // up to date.
    bool retryWaiting = accessRetry_.AnyWaiting();
    do {
        changePending_ = false;
        ProcessChange();
        if (retryWaiting && accessRetry_.AnyWaiting()) {
            retryWaiting = false;
            RetryAccess();
        }
    } while (changePending_);
}

void HidController::ProcessChange()
{
    const std::vector<HidDeviceInfo> listing = backend_.Enumerate();
    std::unordered_set<std::string> present;
    for (const HidDeviceInfo& info : listing)
        present.insert(info.Path);

    IterationGuard guard(*this);

    // Departures first. Handlers may check devices in and out, so walk a
    // snapshot; its devices stay alive while the guard holds.
    std::vector<HidDevice*> snapshot;
    snapshot.reserve(devices_.size());
    for (const auto& device : devices_)
        snapshot.push_back(device.get());
    for (HidDevice* device : snapshot) {
        if (!device->IsPluggedIn() || present.count(device->Path()) != 0 || IndexOf(device) < 0)
            continue;
        device->MarkGone();
        if (device->OnUnplug) {
            const HidDevice::UnplugEvent handler = device->OnUnplug;
            handler(*device);
        }
        // A lent device stays listed until it comes back through CheckIn.
        if (!device->IsCheckedOut())
            Drop(device);
    }

    // Then arrivals, each reported right after it joins the list.
    for (const HidDeviceInfo& info : listing) {
        if (info.Path.empty() || IsListedAndPlugged(info.Path))
            continue;
        devices_.push_back(std::unique_ptr<HidDevice>(new HidDevice(backend_, info)));
        HidDevice& device = *devices_.back();
        device.OnUnplug = onDeviceUnplug_;
        if (onArrival_) {
            const DeviceEvent handler = onArrival_;
            handler(device);
        }
    }
}

void HidController::Enumerate()
{
    IterationGuard guard(*this);
    std::vector<HidDevice*> snapshot;
    snapshot.reserve(devices_.size());
    for (const auto& device : devices_)
        snapshot.push_back(device.get());
    for (HidDevice* device : snapshot) {
        // The index is looked up afresh: a handler's CheckIn may have
        // shortened the list.
        const int index = IndexOf(device);
        if (index < 0 || !device->IsPluggedIn())
            continue;
        if (!onEnumerate_)
            return;
        const EnumerateEvent handler = onEnumerate_;
        if (!handler(*device, index))
            return;
    }
}

bool HidController::CheckOutByIndex(HidDevice*& device, int index)
{
    device = nullptr;
    if (index < 0 || index >= Count())
        return false;
    HidDevice* candidate = devices_[static_cast<std::size_t>(index)].get();
    if (candidate->IsCheckedOut() || !candidate->IsPluggedIn())
        return false;
    HidOpenResult failure;
    if (!candidate->OpenHandle(&failure)) {
        accessRetry_.NoteFailure(candidate->Path(), failure);
        return false;
    }
    candidate->SetCheckedOut(true);
    accessRetry_.NoteSuccess(candidate->Path());
    device = candidate;
    return true;
}

void HidController::CheckIn(HidDevice*& device)
{
    HidDevice* returned = device;
    device = nullptr;
    // Not ours, or freed already: nothing to give back.
    if (!returned || IndexOf(returned) < 0)
        return;
    returned->SetCheckedOut(false);
    if (!returned->IsPluggedIn())
        Drop(returned);
}

HidDevice* HidController::Device(int index) const noexcept
{
    if (index < 0 || index >= Count())
        return nullptr;
    return devices_[static_cast<std::size_t>(index)].get();
}

const HidCheckOutFailure* HidController::LastCheckOutFailure() const noexcept
{
    return accessRetry_.LastFailure();
}

int HidController::IndexOf(const HidDevice* device) const noexcept
{
    const auto it =
        std::find_if(devices_.begin(), devices_.end(), [device](const auto& d) { return d.get() == device; });
    return it == devices_.end() ? -1 : static_cast<int>(it - devices_.begin());
}

bool HidController::IsListedAndPlugged(const std::string& path) const
{
    return std::any_of(
        devices_.begin(), devices_.end(), [&path](const auto& d) { return d->IsPluggedIn() && d->Path() == path; });
}

void HidController::Drop(HidDevice* device)
{
    const int index = IndexOf(device);
    if (index < 0)
        return;
    const auto at = devices_.begin() + index;
    std::unique_ptr<HidDevice> owned = std::move(*at);
    devices_.erase(at);
    accessRetry_.Forget(owned->Path());
    if (iterationDepth_ > 0)
        dropped_.push_back(std::move(owned));
}

void HidController::RetryAccess()
{
    IterationGuard guard(*this);
    accessRetry_.OfferWaiting([this](const std::string& path) {
        const auto it = std::find_if(devices_.begin(), devices_.end(),
            [&path](const auto& d) { return d->Path() == path && d->IsPluggedIn() && !d->IsCheckedOut(); });
        if (it == devices_.end() || !onAccessRetry_)
            return;
        HidDevice& device = **it;
        const int index = static_cast<int>(it - devices_.begin());
        const RetryEvent handler = onAccessRetry_;
        handler(device, index);
    });
}
