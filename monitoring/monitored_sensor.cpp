/*
 * Keeps a sensor's held flag and latest reading current on each poll, and passes readings to its
 * alarm rules.
 */
#include "monitored_sensor.h"

#include <utility>

MonitoredSensor::MonitoredSensor(const AlarmSettings& alarms) : alarms_(alarms) { }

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
