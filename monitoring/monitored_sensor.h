#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sensor_alarms.h"
#include "timed_reading.h"

// One sensor as the monitor core follows it: whether it is held (its last
// poll gave a reading), its latest reading, and its alarm rules.
class MonitoredSensor {
public:
    explicit MonitoredSensor(const AlarmSettings& alarms);

    bool Held() const noexcept { return held_; }
    const std::optional<TimedReading>& Latest() const noexcept { return latest_; }

    // A reading: held from now on. wasHeld tells whether it was before.
    std::vector<AlarmEvent> Reading(const TimedReading& reading, bool& wasHeld);
    // No reading this time; true when it was held until now.
    bool NotRead() noexcept;
    std::vector<AlarmEvent> Tick(std::int64_t nowMs) { return alarms_.Tick(nowMs); }
    std::vector<AlarmEvent> SetAlarms(const AlarmSettings& settings, std::int64_t nowMs)
    {
        return alarms_.SetSettings(settings, nowMs);
    }
    const AlarmSettings& Alarms() const noexcept { return alarms_.Settings(); }
    bool AnyAlarmStanding() const noexcept { return alarms_.AnyStanding(); }

private:
    bool held_ = false;
    std::optional<TimedReading> latest_;
    SensorAlarms alarms_;
};
