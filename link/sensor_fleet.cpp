#include "sensor_fleet.h"

#include <chrono>

#include "auto_lock.h"
#include "device_identity.h"
#include "feature_report.h"
#include "log.h"
#include "m_string.h"
#include "transfer_worker.h"

namespace {

constexpr std::int32_t kQueueCapacity = 4; // one request or report at a time
// How often devices that match but are not held are tried again (a udev
// rule may have granted access since).
constexpr double kRetryHoldUs = 5e6;

double SystemUnixSeconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void LogFleet(const std::string& text, std::uint8_t level = kLogInfo)
{
    LogMessage(MString(Utf8ToUtf16(text)), level, LogSource::Link);
}

} // namespace

// One sensor's core: the same shape as the window's link, for one device.
// Device, the feature length and the queues change under DeviceLock (lock
// order as in THREADS.md); the reading state under stateLock_.
class FleetSensor final : public TransferEndpoint {
public:
    FleetSensor(std::string id, std::string serial, LinkTiming& timing, SensorFleet::WorkerMode mode)
        : id_(std::move(id)), timing_(timing), serial_(std::move(serial))
    {
        in_.Resize(kQueueCapacity);
        out_.Resize(kQueueCapacity);
        if (mode == SensorFleet::WorkerMode::Thread)
            threads_.StartThread(static_cast<TransferEndpoint*>(this), EndpointTransferLoop, false);
    }
    ~FleetSensor() override { stopping_.Set(); }

    const std::string& Id() const noexcept { return id_; }
    bool Holds(const HidDevice* device) const noexcept { return device_ != nullptr && device_ == device; }
    bool IsHolding() const noexcept { return device_ != nullptr; }

    // UI thread: takes the listed device at index.
    bool Adopt(HidController& controller, int index)
    {
        {
            MAutoLock lock(lock_);
            controller.CheckOutByIndex(device_, index);
            if (!device_)
                return false;
            HidCaps caps;
            device_->Caps(caps);
            featureLength_ = caps.FeatureReportByteLength;
            in_.Clear();
            out_.Clear();
        }
        awaiting_ = false;
        lastRequestUs_.reset();
        std::lock_guard state(stateLock_);
        if (!device_->Serial().empty())
            serial_ = device_->Serial();
        held_ = true;
        return true;
    }

    // UI thread: gives the held device back, if any.
    void Release(HidController& controller)
    {
        {
            MAutoLock lock(lock_);
            if (device_)
                controller.CheckIn(device_);
            device_ = nullptr;
            featureLength_ = 0;
            in_.Clear();
            out_.Clear();
        }
        awaiting_ = false;
        std::lock_guard state(stateLock_);
        held_ = false;
        last_.reset();
    }

    // UI thread: ends the worker and gives the device back.
    void Stop(HidController& controller)
    {
        stopping_.Set();
        Release(controller);
        threads_.TerminateAll();
    }

    // UI thread: collects a report the worker queued, then asks for the next
    // once a second has passed since the last request.
    void Tick(double nowUs, double unixSeconds)
    {
        if (!IsHolding())
            return;
        std::optional<sBaseCmd> record;
        if (in_.Count.load() != 0) {
            MAutoLock lock(lock_);
            if (const sBaseCmd* slot = in_.Pop())
                record = *slot;
        }
        if (record) {
            if (const std::optional<StatusReport> report = DecodeStatusReport(*record)) {
                awaiting_ = false;
                std::lock_guard state(stateLock_);
                last_ = SensorReading{*report, unixSeconds};
                lastUnix_ = unixSeconds;
                lastReadingUs_ = nowUs;
                ++readings_;
            }
        }
        if (lastRequestUs_ && nowUs - *lastRequestUs_ < SensorFleet::kRequestIntervalSeconds * 1e6)
            return;
        MAutoLock lock(lock_);
        if (out_.Count.load() != 0)
            return; // the last request has not gone out yet
        if (sBaseCmd* slot = out_.Push()) {
            *slot = MakeStatusRequest();
            awaiting_ = true;
            lastRequestUs_ = nowUs;
        }
    }

    SensorSnapshot Snapshot(double nowUs) const
    {
        SensorSnapshot shot;
        shot.Id = id_;
        shot.ReadErrors = errors_.load();
        std::lock_guard state(stateLock_);
        shot.Serial = serial_;
        shot.Held = held_;
        shot.Readings = readings_;
        shot.LastUnixSeconds = lastUnix_;
        if (last_ && nowUs - lastReadingUs_ <= SensorFleet::kStaleSeconds * 1e6)
            shot.Last = last_;
        return shot;
    }

    // TransferEndpoint, for the worker.
    MCriticalSection& DeviceLock() override { return lock_; }
    HidDevice* UsableDevice() override { return CanCarryRecord(featureLength_) ? device_ : nullptr; }
    std::size_t FeatureLength() override { return featureLength_; }
    Queue& InQueue() override { return in_; }
    Queue& OutQueue() override { return out_; }
    StopSignal& Stopping() override { return stopping_; }
    LinkTiming& Timing() override { return timing_; }
    // Reads only for the request that went out, until its report is queued.
    bool WantsRead() override { return awaiting_.load() && out_.Count.load() == 0 && in_.Count.load() == 0; }
    int IdlePauseMs() const override { return SensorFleet::kIdlePauseMs; }
    void TransferGaveUp(bool reading) override
    {
        errors_.fetch_add(1);
        if (!reading)
            awaiting_ = false; // the request was lost: no report will answer it
    }

private:
    const std::string id_;
    LinkTiming& timing_;
    StopSignal stopping_;
    MCriticalSection lock_;
    HidDevice* device_ = nullptr;
    std::uint16_t featureLength_ = 0;
    Queue in_;
    Queue out_;
    std::atomic<bool> awaiting_{false};
    std::atomic<std::uint64_t> errors_{0};
    std::optional<double> lastRequestUs_; // UI thread only

    mutable std::mutex stateLock_;
    std::string serial_;
    bool held_ = false;
    std::optional<SensorReading> last_;
    std::optional<double> lastUnix_;
    double lastReadingUs_ = 0.0;
    std::uint64_t readings_ = 0;

    ThreadManager threads_; // last: its thread is ended before the rest goes
};

SensorFleet::SensorFleet(WorkerMode mode, WallClock wallClock)
    : mode_(mode),
      wallClock_(wallClock ? std::move(wallClock) : WallClock(SystemUnixSeconds)),
      timing_(CurrentLinkTiming())
{
    controller_ = std::make_unique<HidController>();
    controller_->SetOnEnumerate([this](HidDevice& device, int index) { return HandleEnumerate(device, index); });
    controller_->SetOnDeviceUnplug([this](HidDevice& device) { HandleUnplug(device); });
    controller_->SetOnArrival([this](HidDevice& device) { HandleArrival(device); });
}

SensorFleet::~SensorFleet()
{
    stopping_.Set();
    for (const auto& sensor : sensors_)
        sensor->Stop(*controller_);
    {
        std::lock_guard lock(sensorsLock_);
        sensors_.clear();
    }
    controller_.reset();
}

std::string SensorFleet::StableId(const HidDevice& device)
{
    return device.PortId().empty() ? device.Path() : device.PortId();
}

void SensorFleet::Tick()
{
    const double nowUs = timing_.Now();
    if (nowUs - lastEnumerateUs_ >= kRetryHoldUs) {
        lastEnumerateUs_ = nowUs;
        controller_->Enumerate();
    }
    const double unixSeconds = wallClock_();
    for (const auto& sensor : sensors_)
        sensor->Tick(nowUs, unixSeconds);
}

std::vector<SensorSnapshot> SensorFleet::Snapshot() const
{
    const double nowUs = timing_.Now();
    std::lock_guard lock(sensorsLock_);
    std::vector<SensorSnapshot> shots;
    shots.reserve(sensors_.size());
    for (const auto& sensor : sensors_)
        shots.push_back(sensor->Snapshot(nowUs));
    return shots;
}

std::vector<TransferEndpoint*> SensorFleet::Endpoints() const
{
    std::lock_guard lock(sensorsLock_);
    std::vector<TransferEndpoint*> endpoints;
    for (const auto& sensor : sensors_)
        endpoints.push_back(sensor.get());
    return endpoints;
}

FleetSensor* SensorFleet::Find(const std::string& id) const
{
    for (const auto& sensor : sensors_) {
        if (sensor->Id() == id)
            return sensor.get();
    }
    return nullptr;
}

bool SensorFleet::HandleEnumerate(HidDevice& device, int index)
{
    if (stopping_.IsSet() || device.IsCheckedOut() ||
        !IsSensor(
            device.Attributes().VendorID, device.Attributes().ProductID, device.VendorName(), device.ProductName())) {
        return true;
    }
    const std::string id = StableId(device);
    FleetSensor* sensor = Find(id);
    if (!sensor) {
        auto made = std::make_unique<FleetSensor>(id, device.Serial(), timing_, mode_);
        sensor = made.get();
        std::lock_guard lock(sensorsLock_);
        sensors_.push_back(std::move(made));
    }
    if (sensor->IsHolding())
        return true; // two devices under one id: the first keeps it
    if (sensor->Adopt(*controller_, index))
        LogFleet("Sensor " + id + " held: " + device.Path());
    return true;
}

void SensorFleet::HandleUnplug(HidDevice& device)
{
    if (stopping_.IsSet())
        return;
    for (const auto& sensor : sensors_) {
        if (sensor->Holds(&device)) {
            LogFleet("Sensor " + sensor->Id() + " unplugged");
            sensor->Release(*controller_);
        }
    }
}

void SensorFleet::HandleArrival(HidDevice& /*device*/)
{
    controller_->Enumerate();
}
