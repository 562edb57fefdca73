/*
 * Connects the monitor core's alarms to the user's settings and the desktop. The constructor
 * registers the watcher with the core as its alarm settings source and as a listener, and the
 * destructor withdraws both. The core asks AlarmSettingsOf for a sensor's alarms, which are read
 * from QSettings. It reports raised or cleared events through OnAlarms, which shows each one
 * through the notifier and then emits AlarmsChanged.
 */
#include "alarm_watcher.h"

#include <QSettings>

#include "alarm_texts.h"
#include "monitor_core.h"
#include "sensor_preferences.h"

AlarmWatcher::AlarmWatcher(MonitorCore& core, std::unique_ptr<AlarmNotifier> notifier, QObject* parent)
    : QObject(parent), core_(core), notifier_(std::move(notifier))
{
    core_.SetAlarmSettingsSource(this);
    core_.AddListener(this);
}

AlarmWatcher::~AlarmWatcher()
{
    // Both are withdrawn before the watcher is gone, so the core keeps no pointer to it.
    core_.RemoveListener(this);
    core_.SetAlarmSettingsSource(nullptr);
}

void AlarmWatcher::SetAlarms(const std::string& sensor, const AlarmSettings& settings, std::int64_t nowMs)
{
    core_.SetAlarms(sensor, settings, nowMs);
}

const AlarmSettings& AlarmWatcher::SettingsOf(const std::string& sensor)
{
    return core_.AlarmSettingsOf(sensor);
}

bool AlarmWatcher::AnyStanding() const noexcept
{
    return core_.AnyAlarmStanding();
}

const std::string& AlarmWatcher::LastSensor() const noexcept
{
    return core_.LastSensor();
}

AlarmSettings AlarmWatcher::AlarmSettingsOf(const std::string& sensor)
{
    // A fresh QSettings on each call, so the core gets what the dialog last saved.
    QSettings settings;
    return SensorPreferences::Alarms(settings, sensor);
}

void AlarmWatcher::OnAlarms(const std::string& sensor, const std::vector<AlarmEvent>& events)
{
    QSettings settings;
    // The label is read once and serves every event of this sensor.
    const QString label = SensorPreferences::Label(settings, sensor);
    for (const AlarmEvent& event : events) {
        // With no notifier the events are not shown anywhere, but AlarmsChanged is still emitted.
        if (notifier_)
            notifier_->Show(AlarmSummary(event, label), AlarmBody(event), event.Raised);
    }
    // Emitted once per call, even when the list of events is empty.
    emit AlarmsChanged();
}
