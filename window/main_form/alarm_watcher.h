#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "alarm_notifier.h"
#include "sensor_alarms.h"

class HistoryStore;
struct StatusReport;

// The user's alarms for every sensor the window has shown, fed from the poll
// cycle on the UI thread. Each alarm raised or cleared goes to the history
// store (when there is one) and to the desktop as a notification naming the
// sensor by the user's name for it, else its port id. A sensor's alarms are
// read from QSettings when it is first seen.
class AlarmWatcher : public QObject {
    Q_OBJECT

public:
    explicit AlarmWatcher(std::unique_ptr<AlarmNotifier> notifier, QObject* parent = nullptr);
    ~AlarmWatcher() override;

    void SetStore(HistoryStore* store) noexcept { store_ = store; }
    void SetNotifier(std::unique_ptr<AlarmNotifier> notifier) { notifier_ = std::move(notifier); }

    // A report of the sensor with this port id, at nowMs (UTC).
    void Reading(const std::string& sensor, std::int64_t nowMs, const StatusReport& report);
    // Once a tick, with or without a reading: notices a sensor gone quiet.
    void Tick(std::int64_t nowMs);
    // The user changed a sensor's alarms (the dialog has saved them).
    void SetAlarms(const std::string& sensor, const AlarmSettings& settings, std::int64_t nowMs);

    // The alarms in force for a sensor (read from QSettings at its first
    // sight, here too); for the dialog's tests and tools.
    const AlarmSettings& SettingsOf(const std::string& sensor) { return AlarmsOf(sensor).Settings(); }

    bool AnyStanding() const noexcept;
    // The sensor last shown (empty before the first reading).
    const std::string& LastSensor() const noexcept { return lastSensor_; }

signals:
    // An alarm was raised or cleared; AnyStanding() tells whether any stands.
    void AlarmsChanged();

private:
    SensorAlarms& AlarmsOf(const std::string& sensor);
    void Tell(const std::string& sensor, const std::vector<AlarmEvent>& events);

    std::unique_ptr<AlarmNotifier> notifier_;
    HistoryStore* store_ = nullptr;
    std::map<std::string, SensorAlarms> sensors_;
    std::string lastSensor_;
};
