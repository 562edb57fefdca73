#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sensor_fleet.h"

class MonitorCore;

// Hands a SensorFleet's readings to the monitor core, as the window's poll
// cycle hands it MJvUSB's: each new reading once, with the time it came, and
// a sensor not held as not read; then the core's tick. Fed from the fleet's
// own thread (the exporter's main loop) at least as often as the fleet reads
// a sensor (once a second), so no reading is passed over.
class FleetFeed {
public:
    using Clock = std::function<std::int64_t()>; // UTC, ms since the epoch
    // Without a clock, the system's.
    explicit FleetFeed(MonitorCore& core, Clock clock = {});

    void Feed(const std::vector<SensorSnapshot>& sensors);
    // The fleet's snapshot when it moved since the last one fed (a reading
    // taken, a sensor held or let go); else only the core's tick, as a
    // snapshot takes every sensor's lock and copies its strings.
    void Feed(const SensorFleet& fleet);

private:
    MonitorCore& core_;
    Clock clock_;
    std::map<std::string, std::uint64_t> fed_; // per sensor, the fleet's count of readings last handed on
    std::optional<std::uint64_t> fedChanges_; // the fleet's Changes() at the last snapshot fed
};
