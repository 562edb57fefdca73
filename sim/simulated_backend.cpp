#include "simulated_backend.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace {

// What a watch and the callbacks it posted share: once the watch is gone,
// callbacks still waiting in the loop do nothing.
struct WatchTarget {
    HidEventLoop& Loop;
    std::function<void()> OnChange;
    std::atomic<bool> Active{true};

    WatchTarget(HidEventLoop& loop, std::function<void()> onChange) : Loop(loop), OnChange(std::move(onChange)) { }
};

} // namespace

struct SimulatedBackendState {
    struct Entry {
        HidDeviceInfo Info;
        std::shared_ptr<SimulatedSensor> Sensor; // null for other devices
        std::uint64_t Plugging; // tells one plugging from the next
    };
    struct Denial {
        HidFailure Failure;
        std::string Message;
    };

    std::mutex Lock;
    std::vector<Entry> Plugged; // in plug order
    std::map<std::string, Denial> Denied;
    std::vector<std::shared_ptr<WatchTarget>> Watches;
    std::uint64_t NextPlugging = 1;

    const Entry* Find(const std::string& path) const
    {
        const auto it =
            std::find_if(Plugged.begin(), Plugged.end(), [&](const Entry& e) { return e.Info.Path == path; });
        return it == Plugged.end() ? nullptr : &*it;
    }

    bool IsPlugged(const std::string& path, std::uint64_t plugging)
    {
        std::lock_guard lock(Lock);
        const Entry* entry = Find(path);
        return entry && entry->Plugging == plugging;
    }

    // Under Lock. Post is safe from any thread, and a watch removes itself
    // under Lock, so its loop is alive here.
    void NotifyLocked()
    {
        for (const auto& target : Watches) {
            std::weak_ptr<WatchTarget> weak = target;
            target->Loop.Post([weak] {
                const auto live = weak.lock();
                if (live && live->Active.load() && live->OnChange)
                    live->OnChange();
            });
        }
    }
};

namespace {

using State = SimulatedBackendState;

class SimulatedHandle final : public HidHandle {
public:
    SimulatedHandle(
        std::weak_ptr<State> state, std::string path, std::uint64_t plugging, std::shared_ptr<SimulatedSensor> sensor)
        : state_(std::move(state)), path_(std::move(path)), plugging_(plugging), sensor_(std::move(sensor))
    { }

    HidTransfer GetFeatureReport(std::uint8_t* data, std::size_t length) override
    {
        return Transfer([&] { return sensor_->GetFeatureReport(data, length); });
    }

    HidTransfer SendFeatureReport(const std::uint8_t* data, std::size_t length) override
    {
        return Transfer([&] { return sensor_->SendFeatureReport(data, length); });
    }

private:
    // The backend's lock is not held across the sensor call: the sensor's
    // OnNextTransfer action may unplug the device, which takes it.
    template <typename Call> HidTransfer Transfer(Call call)
    {
        if (!sensor_ || !StillPlugged())
            return HidTransfer::Failed(HidFailure::Gone, "the simulated sensor is unplugged");
        const int result = call();
        if (!StillPlugged())
            return HidTransfer::Failed(HidFailure::Gone, "the simulated sensor is unplugged");
        if (result < 0)
            return HidTransfer::Failed(HidFailure::Io, "the simulated sensor failed the transfer");
        return HidTransfer::Moved(static_cast<std::size_t>(result));
    }

    bool StillPlugged() const
    {
        const auto state = state_.lock();
        return state && state->IsPlugged(path_, plugging_);
    }

    std::weak_ptr<State> state_;
    std::string path_;
    std::uint64_t plugging_;
    std::shared_ptr<SimulatedSensor> sensor_;
};

class SimulatedWatch final : public HidChangeWatch {
public:
    SimulatedWatch(std::weak_ptr<State> state, std::shared_ptr<WatchTarget> target)
        : state_(std::move(state)), target_(std::move(target))
    { }

    ~SimulatedWatch() override
    {
        target_->Active.store(false);
        if (const auto state = state_.lock()) {
            std::lock_guard lock(state->Lock);
            auto& watches = state->Watches;
            watches.erase(std::remove(watches.begin(), watches.end(), target_), watches.end());
        }
    }

    SimulatedWatch(const SimulatedWatch&) = delete;
    SimulatedWatch& operator=(const SimulatedWatch&) = delete;

private:
    std::weak_ptr<State> state_;
    std::shared_ptr<WatchTarget> target_;
};

} // namespace

SimulatedBackend::SimulatedBackend() : state_(std::make_shared<SimulatedBackendState>()) { }

SimulatedBackend::~SimulatedBackend() = default;

void SimulatedBackend::Plug(std::shared_ptr<SimulatedSensor> sensor)
{
    if (!sensor)
        return;
    HidDeviceInfo info = sensor->Info(); // before our lock: the sensor has its own
    std::lock_guard lock(state_->Lock);
    if (state_->Find(info.Path))
        return;
    state_->Plugged.push_back({std::move(info), std::move(sensor), state_->NextPlugging++});
    state_->NotifyLocked();
}

void SimulatedBackend::PlugOther(HidDeviceInfo info)
{
    std::lock_guard lock(state_->Lock);
    if (state_->Find(info.Path))
        return;
    state_->Plugged.push_back({std::move(info), nullptr, state_->NextPlugging++});
    state_->NotifyLocked();
}

void SimulatedBackend::Unplug(const std::string& path)
{
    std::lock_guard lock(state_->Lock);
    auto& plugged = state_->Plugged;
    const auto it =
        std::find_if(plugged.begin(), plugged.end(), [&](const State::Entry& e) { return e.Info.Path == path; });
    if (it == plugged.end())
        return;
    plugged.erase(it);
    state_->NotifyLocked();
}

void SimulatedBackend::DenyOpen(const std::string& path, std::string message, HidFailure failure)
{
    std::lock_guard lock(state_->Lock);
    if (message.empty())
        state_->Denied.erase(path);
    else
        state_->Denied[path] = {failure, std::move(message)};
}

void SimulatedBackend::DenyOpenForNow(const std::string& path, std::string message)
{
    std::lock_guard lock(state_->Lock);
    state_->Denied[path] = {HidFailure::AccessPending, std::move(message)};
}

std::vector<HidDeviceInfo> SimulatedBackend::Enumerate()
{
    std::lock_guard lock(state_->Lock);
    std::vector<HidDeviceInfo> listing;
    listing.reserve(state_->Plugged.size());
    for (const State::Entry& entry : state_->Plugged)
        listing.push_back(entry.Info);
    return listing;
}

HidOpenResult SimulatedBackend::Open(const std::string& path)
{
    std::lock_guard lock(state_->Lock);
    if (const auto denied = state_->Denied.find(path); denied != state_->Denied.end())
        return HidOpenResult::Failed(denied->second.Failure, denied->second.Message);
    const State::Entry* entry = state_->Find(path);
    if (!entry)
        return HidOpenResult::Failed(HidFailure::Gone, "No such device");
    return HidOpenResult::Opened(std::make_unique<SimulatedHandle>(state_, path, entry->Plugging, entry->Sensor));
}

std::uint16_t SimulatedBackend::FeatureReportByteLength(const std::string& path)
{
    std::shared_ptr<SimulatedSensor> sensor;
    {
        std::lock_guard lock(state_->Lock);
        if (const State::Entry* entry = state_->Find(path))
            sensor = entry->Sensor;
    }
    return sensor ? sensor->FeatureReportByteLength() : 0;
}

std::unique_ptr<HidChangeWatch> SimulatedBackend::WatchChanges(HidEventLoop& loop, std::function<void()> onChange)
{
    auto target = std::make_shared<WatchTarget>(loop, std::move(onChange));
    {
        std::lock_guard lock(state_->Lock);
        state_->Watches.push_back(target);
    }
    return std::make_unique<SimulatedWatch>(state_, std::move(target));
}
