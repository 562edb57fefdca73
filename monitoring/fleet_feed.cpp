#include "fleet_feed.h"

#include <cmath>
#include <limits>

#include "monitor_core.h"
#include "timed_reading.h"

namespace {
// The fleet stamps a reading in Unix seconds from the wall clock: a clock
// set wildly wrong must not overflow the milliseconds.
std::int64_t ToMs(double unixSeconds, std::int64_t fallbackMs)
{
    constexpr double kLimitMs = 9.0e15; // beyond any date the store keeps
    const double ms = std::round(unixSeconds * 1000.0);
    if (!std::isfinite(ms) || ms < -kLimitMs || ms > kLimitMs)
        return fallbackMs;
    return static_cast<std::int64_t>(ms);
}
} // namespace

void FleetFeed::Feed(const std::vector<SensorSnapshot>& sensors, std::int64_t nowMs)
{
    for (const SensorSnapshot& sensor : sensors) {
        std::uint64_t& fed = fed_[sensor.Id];
        if (sensor.Last && sensor.Readings != fed) {
            fed = sensor.Readings;
            core_.Reading(sensor.Id, TimedReading{ToMs(sensor.Last->UnixSeconds, nowMs), sensor.Last->Report});
        } else if (!sensor.Held) {
            core_.NotRead(sensor.Id, nowMs);
        }
    }
    core_.Tick(nowMs);
}
