#include "fleet_session.h"

#include <chrono>
#include <string>
#include <thread>

#include "forwarding_hid_backend.h"
#include "hid_platform.h"
#include "platform_backend.h"
#include "simulated_backend.h"
#include "simulated_sensor.h"
#include "time_units.h"

namespace {

// The real backend with its hot-plug watch left out: this loop has no way
// to wait on the watch's descriptor, so the controller looks for changes
// every second instead (its documented fallback).
class PolledBackend final : public ForwardingHidBackend {
public:
    using ForwardingHidBackend::ForwardingHidBackend;
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop&, std::function<void()>) override { return nullptr; }
};

// Finds nothing, where the system lists no HID devices at all.
class EmptyBackend final : public HidBackend {
public:
    std::vector<HidDeviceInfo> Enumerate() override { return {}; }
    HidOpenResult Open(const std::string&) override
    {
        return HidOpenResult::Failed(HidFailure::Io, "no HID devices on this system");
    }
    std::uint16_t FeatureReportByteLength(const std::string&) override { return 0; }
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop&, std::function<void()>) override { return nullptr; }
};

} // namespace

std::unique_ptr<HidBackend> MakeSimulatedSensors(int count)
{
    auto backend = std::make_unique<SimulatedBackend>();
    for (int i = 1; i <= count && i <= FleetSession::kMaxSimulated; ++i) {
        auto sensor = std::make_shared<SimulatedSensor>("sim:sensor" + std::to_string(i));
        HidDeviceInfo info = sensor->Info();
        info.PortId = "sim-" + std::to_string(i);
        sensor->SetInfo(info);
        sensor->SetReading(static_cast<std::uint8_t>(20 + i), static_cast<std::uint8_t>(40 + i));
        backend->Plug(std::move(sensor));
    }
    return backend;
}

FleetSession::FleetSession(int simulated)
{
    HidBackend* used = nullptr;
    if (simulated > 0) {
        backend_ = MakeSimulatedSensors(simulated);
        used = backend_.get();
        simulated_ = static_cast<SimulatedBackend*>(backend_.get());
        pluggedSimulated_ = simulated > kMaxSimulated ? kMaxSimulated : simulated;
    } else {
        backend_ = MakePlatformBackend();
        if (!backend_)
            backend_ = std::make_unique<EmptyBackend>();
        polled_ = std::make_unique<PolledBackend>(*backend_);
        used = polled_.get();
    }
    HidPlatform::Install(used, &loop_);
    fleet_ = std::make_unique<SensorFleet>();
}

FleetSession::~FleetSession()
{
    fleet_.reset();
    HidPlatform::Install(nullptr, nullptr);
}

bool FleetSession::UnplugSimulated()
{
    if (simulated_ == nullptr || pluggedSimulated_ == 0)
        return false;
    simulated_->Unplug("sim:sensor" + std::to_string(pluggedSimulated_));
    --pluggedSimulated_;
    return true;
}

void FleetSession::Run(const std::function<bool()>& stop, const std::function<void()>& afterTick)
{
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    auto last = next;
    while (!stop()) {
        const auto now = Clock::now();
        const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        if (elapsedMs > 0) {
            // After a long gap (a machine waking from sleep) the loop's
            // timers move a minute at most: enough to fire every one due.
            loop_.AdvanceTime(static_cast<int>(elapsedMs > kMsPerMinute ? kMsPerMinute : elapsedMs));
            last += std::chrono::milliseconds(elapsedMs);
        }
        loop_.RunPending();
        fleet_->Tick();
        if (afterTick)
            afterTick();
        next += std::chrono::milliseconds(kTickMs);
        if (next < Clock::now())
            next = Clock::now(); // fell behind (suspend): no burst of catching up
        std::this_thread::sleep_until(next);
    }
}
