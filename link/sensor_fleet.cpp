#include "sensor_fleet.h"

#include <chrono>

#include "device_identity.h"
#include "feature_report.h"
#include "log.h"
#include "m_string.h"
#include "sensor_id.h"
#include "transfer_worker.h"

namespace {

constexpr std::int32_t kQueueCapacity = 4; // one request or report at a time
// How often devices that match but are not held are tried again (a udev
// rule may have granted access since).
constexpr std::int64_t kRetryHoldMs = 5 * kMsPerSecond;
// The link's clock counts microseconds.
constexpr double kUsPerMs = 1000.0;

std::int64_t SystemTimeMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void LogFleet(const std::string& text, std::uint8_t level = kLogInfo)
{
    LogMessage(MString(Utf8ToUtf16(text)), level, LogSource::Link);
}

} // namespace

// One sensor of the fleet: its link, its worker, and what it read last.
// The link changes as THREADS.md says; the reading state under stateLock_.
// The fleet's thread never waits for the link's DeviceLock while ticking, so
// a sensor whose worker sits in its retries slows no other.
class FleetSensor final {
public:
    FleetSensor(std::string id, std::string serial, LinkTiming& timing, SensorFleet::WorkerMode mode)
        : id_(std::move(id)), link_(FleetRules(), timing), serial_(std::move(serial))
    {
        if (mode == SensorFleet::WorkerMode::Thread)
            threads_.StartThread(&link_, TransferLoop, false);
    }
    ~FleetSensor() { link_.Stopping().Set(); }
    FleetSensor(const FleetSensor&) = delete;
    FleetSensor& operator=(const FleetSensor&) = delete;

    const std::string& Id() const noexcept { return id_; }
    bool Holds(const HidDevice* device) const noexcept { return device != nullptr && link_.Device() == device; }
    bool IsHolding() const noexcept { return link_.IsHolding(); }
    SensorLink& Link() noexcept { return link_; }

    // UI thread: takes the listed device at index.
    bool Adopt(HidController& controller, int index)
    {
        if (!link_.CheckOut(controller, index))
            return false;
        lastRequestUs_.reset();
        std::lock_guard state(stateLock_);
        if (!link_.Device()->Serial().empty())
            serial_ = link_.Device()->Serial();
        held_ = true;
        return true;
    }

    // UI thread: gives the held device back, if any.
    void Release(HidController& controller)
    {
        link_.CheckIn(controller);
        std::lock_guard state(stateLock_);
        held_ = false;
        last_.reset();
    }

    // UI thread: ends the worker and gives the device back.
    void Stop(HidController& controller)
    {
        link_.Stopping().Set();
        Release(controller);
        threads_.TerminateAll();
    }

    // UI thread: collects a report the worker queued, then asks for the next
    // once a second has passed since the last request. While the worker
    // holds the link (a transfer and its retries) both wait for a later tick.
    // True when a reading was taken.
    bool Tick(double nowUs, std::int64_t timeMs)
    {
        if (!IsHolding())
            return false;
        bool took = false;
        if (const std::optional<LinkRecord> record = link_.TakeRecord(SensorLink::IfBusy::Skip);
            record && record->Status) {
            std::lock_guard state(stateLock_);
            last_ = TimedReading{timeMs, *record->Status};
            lastTimeMs_ = timeMs;
            lastReadingUs_ = nowUs;
            ++readings_;
            took = true;
        }
        if (lastRequestUs_ && nowUs - *lastRequestUs_ < SensorFleet::kRequestIntervalMs * kUsPerMs)
            return took;
        if (link_.RequestStatus(SensorLink::IfBusy::Skip))
            lastRequestUs_ = nowUs;
        return took;
    }

    SensorSnapshot Snapshot(double nowUs) const
    {
        SensorSnapshot shot;
        shot.Id = id_;
        shot.ReadErrors = link_.FailedTransfers();
        std::lock_guard state(stateLock_);
        shot.Serial = serial_;
        shot.Held = held_;
        shot.Readings = readings_;
        shot.LastTimeMs = lastTimeMs_;
        if (last_ && nowUs - lastReadingUs_ <= SensorFleet::kStaleMs * kUsPerMs)
            shot.Last = last_;
        return shot;
    }

private:
    // One request or report at a time; each request read once; the line for
    // each command sent is routine detail; an idle worker sleeps until asked
    // (one request a second needs no turns between).
    static SensorLink::Rules FleetRules()
    {
        SensorLink::Rules rules;
        rules.QueueCapacity = kQueueCapacity;
        rules.SentLineLevel = kLogDetail;
        rules.ReadsOnlyWhenAsked = true;
        rules.FreshQueuesPerDevice = true;
        rules.SleepsUntilAsked = true;
        return rules;
    }

    const std::string id_;
    SensorLink link_;
    std::optional<double> lastRequestUs_; // UI thread only

    mutable std::mutex stateLock_;
    std::string serial_;
    bool held_ = false;
    std::optional<TimedReading> last_;
    std::optional<std::int64_t> lastTimeMs_;
    double lastReadingUs_ = 0.0;
    std::uint64_t readings_ = 0;

    ThreadManager threads_; // last: its thread is ended before the rest goes
};

SensorFleet::SensorFleet(WorkerMode mode, WallClock wallClock)
    : mode_(mode), wallClock_(wallClock ? std::move(wallClock) : WallClock(SystemTimeMs)), timing_(CurrentLinkTiming())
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

void SensorFleet::Tick()
{
    const double nowUs = timing_.Now();
    if (nowUs - lastEnumerateUs_ >= kRetryHoldMs * kUsPerMs) {
        lastEnumerateUs_ = nowUs;
        controller_->Enumerate();
    }
    const std::int64_t timeMs = wallClock_();
    for (const auto& sensor : sensors_) {
        if (sensor->Tick(nowUs, timeMs))
            ++changes_;
    }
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

std::vector<SensorLink*> SensorFleet::Links() const
{
    std::lock_guard lock(sensorsLock_);
    std::vector<SensorLink*> links;
    for (const auto& sensor : sensors_)
        links.push_back(&sensor->Link());
    return links;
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
    const std::string id = SensorStableId(device);
    FleetSensor* sensor = Find(id);
    if (!sensor) {
        auto made = std::make_unique<FleetSensor>(id, device.Serial(), timing_, mode_);
        sensor = made.get();
        std::lock_guard lock(sensorsLock_);
        sensors_.push_back(std::move(made));
    }
    if (sensor->IsHolding())
        return true; // two devices under one id: the first keeps it
    if (sensor->Adopt(*controller_, index)) {
        ++changes_;
        LogFleet("Sensor " + id + " held: " + device.Path());
    }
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
            ++changes_;
        }
    }
}

void SensorFleet::HandleArrival(HidDevice& /*device*/)
{
    controller_->Enumerate();
}
