/*
 * Routes each reading, missed poll and tick into per-sensor state, the session history and the
 * optional store, then tells the listeners. SensorOf creates sensors on first use, with alarms
 * from the settings source. Alarm events reach the store before the listeners, and the store's
 * status is told only when it differs from the last one told.
 */
#include "monitor_core.h"

#include <algorithm>

#include "alarm_kind.h"
#include "alarm_settings_source.h"
#include "monitor_listener.h"

MonitorCore::MonitorCore(const MonitorCoreOptions& options) : options_(options) { }

void MonitorCore::AddListener(MonitorListener* listener)
{
    // Null and duplicate listeners are ignored, so each is told once per event.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void MonitorCore::RemoveListener(MonitorListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void MonitorCore::SetStore(HistoryStore* store)
{
    store_ = store;
    // Forgetting the last status told makes the new store's status be told at once, even when it
    // equals the old store's.
    toldStatus_.reset();
    TellStoreIfMoved();
}

void MonitorCore::Flush()
{
    if (store_)
        store_->Flush();
}

MonitoredSensor& MonitorCore::SensorOf(const std::string& sensor)
{
    auto found = sensors_.find(sensor);
    if (found == sensors_.end()) {
        // With alarm rules off, an empty sensor id or no source, the sensor starts with default
        // AlarmSettings and the source is not asked.
        const AlarmSettings alarms =
            RulesFor(sensor) && alarmSource_ ? alarmSource_->AlarmSettingsOf(sensor) : AlarmSettings{};
        found = sensors_.emplace(sensor, MonitoredSensor(alarms)).first;
    }
    return found->second;
}

void MonitorCore::Reading(const std::string& sensor, const TimedReading& reading)
{
    if (options_.KeepSession)
        session_.Append(reading.TimeMs, reading.Report, sensor);
    // Only queued here: the store writes on a thread of its own.
    if (store_)
        store_->Append(sensor, reading.TimeMs, reading.Report);
    lastSensor_ = sensor;
    bool wasHeld = false;
    MonitoredSensor& watched = SensorOf(sensor);
    // Reading reports through wasHeld whether the sensor was held before this reading, which
    // decides whether OnSensorHeld is told.
    std::vector<AlarmEvent> events = watched.Reading(reading, wasHeld);
    if (RulesFor(sensor))
        TellAlarms(sensor, events);
    if (!wasHeld) {
        // Listeners are walked over a copy, so one that adds or removes a listener during its call
        // does not break the loop.
        for (MonitorListener* listener : std::vector<MonitorListener*>(listeners_))
            listener->OnSensorHeld(sensor);
    }
}

void MonitorCore::NotRead(const std::string& sensor, std::int64_t nowMs)
{
    // The session is one line, the sensor read last's: another sensor gone
    // quiet beside it (the fleet's) must not cut it. Before any reading
    // there is no line to cut.
    if (options_.KeepSession && (lastSensor_.empty() || sensor == lastSensor_))
        session_.AppendGap(nowMs);
    const auto found = sensors_.find(sensor);
    // NotRead never creates a sensor. Listeners hear of a loss only for a known sensor whose
    // NotRead() returns true.
    if (found == sensors_.end() || !found->second.NotRead())
        return;
    for (MonitorListener* listener : std::vector<MonitorListener*>(listeners_))
        listener->OnSensorLost(sensor);
}

void MonitorCore::Tick(std::int64_t nowMs)
{
    for (auto& [sensor, watched] : sensors_) {
        if (RulesFor(sensor))
            TellAlarms(sensor, watched.Tick(nowMs));
    }
    // The store's status is checked at every tick, so a change in it reaches listeners within one
    // poll.
    TellStoreIfMoved();
}

void MonitorCore::SetAlarms(const std::string& sensor, const AlarmSettings& settings, std::int64_t nowMs)
{
    if (!RulesFor(sensor))
        return;
    // SensorOf creates an unseen sensor, so alarms set before its first reading are kept for it.
    TellAlarms(sensor, SensorOf(sensor).SetAlarms(settings, nowMs));
}

const AlarmSettings& MonitorCore::AlarmSettingsOf(const std::string& sensor)
{
    return SensorOf(sensor).Alarms();
}

bool MonitorCore::AnyAlarmStanding() const noexcept
{
    return std::any_of(sensors_.begin(), sensors_.end(), [](const auto& s) { return s.second.AnyAlarmStanding(); });
}

bool MonitorCore::Held(const std::string& sensor) const
{
    const MonitoredSensor* watched = Sensor(sensor);
    return watched && watched->Held();
}

const MonitoredSensor* MonitorCore::Sensor(const std::string& sensor) const
{
    const auto found = sensors_.find(sensor);
    return found == sensors_.end() ? nullptr : &found->second;
}

std::optional<SwitchEstimate> MonitorCore::NextSwitch(std::int64_t nowMs) const
{
    // The estimate draws on the session alone, so with KeepSession off it has no readings to go
    // on.
    return EstimateNextSwitch(session_, nowMs);
}

void MonitorCore::TellAlarms(const std::string& sensor, const std::vector<AlarmEvent>& events)
{
    if (events.empty())
        return;
    if (store_) {
        for (const AlarmEvent& event : events) {
            store_->AppendAlarm(StoredAlarm{
                sensor, event.TimeMs, std::string(AlarmKindWord(event.Kind)), event.Raised, double(event.Value)});
        }
    }
    for (MonitorListener* listener : std::vector<MonitorListener*>(listeners_))
        listener->OnAlarms(sensor, events);
}

void MonitorCore::TellStoreIfMoved()
{
    if (!store_)
        return;
    const StoreStatus status = store_->Status();
    if (toldStatus_ == status)
        return;
    toldStatus_ = status;
    for (MonitorListener* listener : std::vector<MonitorListener*>(listeners_))
        listener->OnStoreStatus(status);
}
