#include "alarm_watcher.h"

#include <algorithm>

#include <QSettings>

#include "alarm_texts.h"
#include "history_store.h"
#include "sensor_preferences.h"

AlarmWatcher::AlarmWatcher(std::unique_ptr<AlarmNotifier> notifier, QObject* parent)
    : QObject(parent), notifier_(std::move(notifier))
{ }

AlarmWatcher::~AlarmWatcher() = default;

SensorAlarms& AlarmWatcher::AlarmsOf(const std::string& sensor)
{
    auto found = sensors_.find(sensor);
    if (found == sensors_.end()) {
        QSettings settings;
        found = sensors_.emplace(sensor, SensorAlarms(SensorPreferences::Alarms(settings, sensor))).first;
    }
    return found->second;
}

void AlarmWatcher::Reading(const std::string& sensor, std::int64_t nowMs, const StatusReport& report)
{
    if (sensor.empty())
        return;
    lastSensor_ = sensor;
    Tell(sensor, AlarmsOf(sensor).Reading(nowMs, report));
}

void AlarmWatcher::Tick(std::int64_t nowMs)
{
    for (auto& [sensor, alarms] : sensors_)
        Tell(sensor, alarms.Tick(nowMs));
}

void AlarmWatcher::SetAlarms(const std::string& sensor, const AlarmSettings& settings, std::int64_t nowMs)
{
    Tell(sensor, AlarmsOf(sensor).SetSettings(settings, nowMs));
}

bool AlarmWatcher::AnyStanding() const noexcept
{
    return std::any_of(sensors_.begin(), sensors_.end(), [](const auto& s) { return s.second.AnyStanding(); });
}

void AlarmWatcher::Tell(const std::string& sensor, const std::vector<AlarmEvent>& events)
{
    if (events.empty())
        return;
    QSettings settings;
    const QString label = SensorPreferences::Label(settings, sensor);
    for (const AlarmEvent& event : events) {
        if (store_) {
            store_->AppendAlarm(StoredAlarm{
                sensor, event.TimeMs, std::string(AlarmKindWord(event.Kind)), event.Raised, double(event.Value)});
        }
        if (notifier_)
            notifier_->Show(AlarmSummary(event, label), AlarmBody(event), event.Raised);
    }
    emit AlarmsChanged();
}
