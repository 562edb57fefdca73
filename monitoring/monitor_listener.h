#pragma once

#include <string>
#include <vector>

#include "history_store.h"
#include "sensor_alarms.h"

// What a face (the window, the exporter) hears from the monitor core. Calls
// come on the thread that feeds the core, from inside its Reading, NotRead,
// Tick, SetAlarms or SetStore. Each has an empty default: a face overrides
// what it shows.
class MonitorListener {
public:
    virtual ~MonitorListener() = default;

    // Alarms of this sensor were raised or cleared, in the order they
    // happened (already kept in the store, when there is one).
    virtual void OnAlarms(const std::string& /*sensor*/, const std::vector<AlarmEvent>& /*events*/) { }
    // The store's state, reason or notice is other than last told; told
    // once as the store is given too.
    virtual void OnStoreStatus(const StoreStatus& /*status*/) { }
    // A sensor not held gave a reading.
    virtual void OnSensorHeld(const std::string& /*sensor*/) { }
    // A held sensor gave none.
    virtual void OnSensorLost(const std::string& /*sensor*/) { }
};
