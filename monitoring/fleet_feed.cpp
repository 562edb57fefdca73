/*
 * Passes a SensorFleet's snapshots to the monitor core. Each sensor's new reading goes once, a
 * NotRead goes for a sensor neither read anew nor held, and then one Tick follows, all at a single
 * clock time.
 */
#include "fleet_feed.h"

#include <chrono>
#include <utility>

#include "monitor_core.h"

namespace {
std::int64_t SystemTimeMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
} // namespace

FleetFeed::FleetFeed(MonitorCore& core, Clock clock)
    : core_(core), clock_(clock ? std::move(clock) : Clock(SystemTimeMs))
{ }

void FleetFeed::Feed(const std::vector<SensorSnapshot>& sensors)
{
    const std::int64_t nowMs = clock_();
    for (const SensorSnapshot& sensor : sensors) {
        // operator[] starts a sensor seen for the first time at zero, so its first reading with a
        // nonzero count is handed on.
        std::uint64_t& fed = fed_[sensor.Id];
        if (sensor.Last && sensor.Readings != fed) {
            fed = sensor.Readings;
            core_.Reading(sensor.Id, *sensor.Last);
        } else if (!sensor.Held) {
            core_.NotRead(sensor.Id, nowMs);
        }
    }
    core_.Tick(nowMs);
}

void FleetFeed::Feed(const SensorFleet& fleet)
{
    const std::uint64_t changes = fleet.Changes();
    if (fedChanges_ == changes) {
        core_.Tick(clock_());
        return;
    }
    fedChanges_ = changes;
    Feed(fleet.Snapshot());
}
