#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "critical_section.h"
#include "hid_controller.h"
#include "link_timing.h"
#include "sensor_link.h"
#include "status_report.h"
#include "stop_signal.h"
#include "thread_manager.h"
#include "time_units.h"
#include "timed_reading.h"

// What the fleet knows of one sensor at a moment, for the exporter and
// --watch. Id (SensorStableId) is stable across unplug and replug into the
// same port.
struct SensorSnapshot {
    std::string Id;
    std::string Serial; // empty when the device reports none
    bool Held = false; // plugged in and held
    std::optional<TimedReading> Last; // the newest reading, none once stale or unplugged
    std::optional<std::int64_t> LastTimeMs; // when the newest reading came (UTC ms), kept after it went stale
    std::uint64_t Readings = 0; // readings taken so far (tells a new one)
    std::uint64_t ReadErrors = 0; // transfers that failed on every attempt
};

class FleetSensor;

// Holds every sensor on the machine at once, for programs that only read:
// one HidController, and per sensor a SensorLink of its own (DeviceLock,
// queues, worker thread running the link's transfer loop with its retries). Follows
// hot-plug as MJvUSB does; a sensor keeps its place (and its id) when it is
// unplugged, and takes it again when it comes back into the same port. Asks
// each held sensor for one status report per second; never sends a settings
// command.
//
// Threads: made, ticked and destroyed on the thread whose event loop the
// controller uses; Snapshot() may be called from any thread. Tick() never
// waits for a sensor's DeviceLock: a sensor whose worker holds it (a
// transfer failing through its retries) is served at a later tick.
class SensorFleet {
public:
    enum class WorkerMode { Thread, Manual };
    using WallClock = std::function<std::int64_t()>; // UTC, ms since the epoch

    static constexpr std::int64_t kRequestIntervalMs = kMsPerSecond;
    // A reading older than this is not current any more.
    static constexpr std::int64_t kStaleMs = 5 * kMsPerSecond;

    explicit SensorFleet(WorkerMode mode = WorkerMode::Thread, WallClock wallClock = {});
    ~SensorFleet();
    SensorFleet(const SensorFleet&) = delete;
    SensorFleet& operator=(const SensorFleet&) = delete;

    // Requests and collects readings; call it often (every 100 ms or so) on
    // the controller's thread.
    void Tick();
    // Every sensor seen since the start, in the order first seen.
    std::vector<SensorSnapshot> Snapshot() const;
    // Moves by one for every reading taken and every sensor held or let go,
    // on the controller's thread: a Snapshot() is worth taking only when it
    // moved (a reading a second against a tick every 100 ms).
    std::uint64_t Changes() const noexcept { return changes_; }

    HidController& Controller() noexcept { return *controller_; }
    // The sensors' links, for tests that drive workers themselves
    // (WorkerMode::Manual); in the order first seen.
    std::vector<SensorLink*> Links() const;

private:
    bool HandleEnumerate(HidDevice& device, int index);
    void HandleUnplug(HidDevice& device);
    void HandleArrival(HidDevice& device);
    FleetSensor* Find(const std::string& id) const;

    WorkerMode mode_;
    WallClock wallClock_;
    LinkTiming& timing_;
    StopSignal stopping_;
    std::unique_ptr<HidController> controller_;
    mutable std::mutex sensorsLock_; // guards the list, not the sensors
    std::vector<std::unique_ptr<FleetSensor>> sensors_;
    double lastEnumerateUs_ = 0.0;
    std::uint64_t changes_ = 0; // the controller's thread only
};
