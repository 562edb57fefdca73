#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "alarm_settings.h"
#include "history_store.h"
#include "monitor_core_options.h"
#include "monitored_sensor.h"
#include "reading_history.h"
#include "switch_estimate.h"
#include "timed_reading.h"

class AlarmSettingsSource;
class MonitorListener;

// What happens to a reading once it is decoded, written once for every face:
// per sensor it keeps the session's readings, queues them for the store, runs
// the user's alarm rules, notes the gap when a sensor is not read, and tells
// the faces' listeners what they must hear. The faces give it each reading
// with its time and the id of its sensor (its port id, as SensorFleet names
// it), and tick it once a poll.
//
// No thread of its own and no clock: the times come from the caller, and
// every call, the listeners' with it, runs on the thread that feeds it.
class MonitorCore {
public:
    explicit MonitorCore(const MonitorCoreOptions& options = {});
    MonitorCore(const MonitorCore&) = delete;
    MonitorCore& operator=(const MonitorCore&) = delete;

    // Listeners are told in the order added; each must stay until removed.
    void AddListener(MonitorListener* listener);
    void RemoveListener(MonitorListener* listener);
    // Where a sensor's alarms are read at its first sight (none: all off);
    // it must outlive the core or be replaced.
    void SetAlarmSettingsSource(AlarmSettingsSource* source) noexcept { alarmSource_ = source; }

    // Where every reading and alarm is kept too (null: nowhere); it must
    // outlive the core or be replaced. Its status is told at once.
    void SetStore(HistoryStore* store);
    HistoryStore* Store() const noexcept { return store_; }
    // Writes what the store has queued and waits for it: at exit.
    void Flush();

    // A reading of this sensor.
    void Reading(const std::string& sensor, const TimedReading& reading);
    // This sensor gave no reading at nowMs: no longer held, and a gap in the
    // session when it is the sensor read last (or none was read yet).
    void NotRead(const std::string& sensor, std::int64_t nowMs);
    // Once a poll, with or without a reading: notices sensors gone quiet
    // and a store whose status moved.
    void Tick(std::int64_t nowMs);

    // The user changed a sensor's alarms.
    void SetAlarms(const std::string& sensor, const AlarmSettings& settings, std::int64_t nowMs);
    // The alarms in force for a sensor (read from the source at its first
    // sight, here too).
    const AlarmSettings& AlarmSettingsOf(const std::string& sensor);
    bool AnyAlarmStanding() const noexcept;

    // Whether the sensor's latest poll gave a reading.
    bool Held(const std::string& sensor) const;
    // The sensor read last (empty before the first reading).
    const std::string& LastSensor() const noexcept { return lastSensor_; }
    const MonitoredSensor* Sensor(const std::string& sensor) const;

    // The session's readings (empty when not kept), for the history views.
    const ReadingHistory& Session() const noexcept { return session_; }
    // When the LEVEL output of the sensor read last switches next, from the
    // session's readings up to nowMs.
    std::optional<SwitchEstimate> NextSwitch(std::int64_t nowMs) const;

private:
    MonitoredSensor& SensorOf(const std::string& sensor);
    bool RulesFor(const std::string& sensor) const noexcept { return options_.Alarms && !sensor.empty(); }
    void TellAlarms(const std::string& sensor, const std::vector<AlarmEvent>& events);
    void TellStoreIfMoved();

    MonitorCoreOptions options_;
    ReadingHistory session_;
    HistoryStore* store_ = nullptr;
    std::optional<StoreStatus> toldStatus_;
    AlarmSettingsSource* alarmSource_ = nullptr;
    std::vector<MonitorListener*> listeners_;
    std::map<std::string, MonitoredSensor> sensors_;
    std::string lastSensor_;
};
