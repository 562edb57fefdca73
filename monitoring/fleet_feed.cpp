#include "fleet_feed.h"

#include <utility>

#include "monitor_core.h"
#include "utc_clock.h"

FleetFeed::FleetFeed(MonitorCore& core, Clock clock) : core_(core), clock_(clock ? std::move(clock) : Clock(UtcNowMs))
{ }

void FleetFeed::Feed(const std::vector<SensorSnapshot>& sensors)
{
    const std::int64_t nowMs = clock_();
    for (const SensorSnapshot& sensor : sensors) {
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
