#pragma once

#include <string>
#include <vector>

#include "monitor_listener.h"

// A face that writes what it hears to the program's log (LogMessage): the
// exporter's, until it has alarms of its own to send. Held and lost sensors
// are not logged here: the fleet logs every plug and unplug itself.
class MonitorLog : public MonitorListener {
public:
    void OnAlarms(const std::string& sensor, const std::vector<AlarmEvent>& events) override;
    void OnStoreStatus(const StoreStatus& status) override;
};
