#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "alarm_notifier.h"
#include "alarm_settings_source.h"
#include "monitor_listener.h"
#include "sensor_alarms.h"

class MonitorCore;

// The window's side of the user's alarms, whose rules the monitor core runs:
// it gives the core each sensor's alarms from QSettings when the core first
// sees the sensor, and tells the desktop each alarm raised or cleared as a
// notification naming the sensor by the user's name for it, else its port
// id. On the UI thread, as the core it listens to; it must not outlive it.
class AlarmWatcher : public QObject, private MonitorListener, private AlarmSettingsSource {
    Q_OBJECT

public:
    AlarmWatcher(MonitorCore& core, std::unique_ptr<AlarmNotifier> notifier, QObject* parent = nullptr);
    ~AlarmWatcher() override;

    void SetNotifier(std::unique_ptr<AlarmNotifier> notifier) { notifier_ = std::move(notifier); }

    // The user changed a sensor's alarms (the dialog has saved them).
    void SetAlarms(const std::string& sensor, const AlarmSettings& settings, std::int64_t nowMs);

    // The alarms in force for a sensor (read from QSettings at its first
    // sight, here too); for the dialog's tests and tools.
    const AlarmSettings& SettingsOf(const std::string& sensor);

    bool AnyStanding() const noexcept;
    // The sensor last shown (empty before the first reading).
    const std::string& LastSensor() const noexcept;

signals:
    // An alarm was raised or cleared; AnyStanding() tells whether any stands.
    void AlarmsChanged();

private:
    void OnAlarms(const std::string& sensor, const std::vector<AlarmEvent>& events) override;
    AlarmSettings AlarmSettingsOf(const std::string& sensor) override;

    MonitorCore& core_;
    std::unique_ptr<AlarmNotifier> notifier_;
};
