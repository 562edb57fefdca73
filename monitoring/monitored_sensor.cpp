#include "monitored_sensor.h"

#include <utility>

MonitoredSensor::MonitoredSensor(std::string id, const AlarmSettings& alarms) : id_(std::move(id)), alarms_(alarms) { }

std::vector<AlarmEvent> MonitoredSensor::Reading(const TimedReading& reading, bool& wasHeld)
{
    wasHeld = std::exchange(held_, true);
    latest_ = reading;
    return alarms_.Reading(reading.TimeMs, reading.Report);
}

bool MonitoredSensor::NotRead() noexcept
{
    return std::exchange(held_, false);
}
