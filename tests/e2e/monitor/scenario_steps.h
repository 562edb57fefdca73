#pragma once

#include <functional>
#include <string>

#include <QString>

#include "monitor_scenarios.h"

class MonitorUnderTest;
class ScenarioReport;

// Steps the monitor's scenario files share.
namespace ScenarioSteps {

inline const std::string kManufacturer = "morvena";
inline const std::string kProduct = "Sotra Sens";

std::string Quoted(const QString& text);
// The link's device path names the hidraw node first, maybe followed by
// more ("/dev/hidraw0 (0003:16C0:05DF.0001)").
bool IsOnNode(const std::string& path, const std::string& node);
// "--" on both displays and the settings greyed out.
bool ShowsNoReading(MonitorUnderTest& m);
// Waits for the sensor's hidraw node to come (present) or go, running the
// window's loop when there is one.
bool WaitForNode(MonitorUnderTest* m, SensorRemote& sensor, bool present);
// The common starting point: sensor1 alone, plugged in, with the sensor's
// strings, sending good reports; sensor2 pulled out with the sensor's
// strings.
void PrepareSensors(MonitorScenarioContext& c, ScenarioReport& r);
// Runs a scenario body with a report, turning an exception into a failure
// and an error box into one too.
bool RunScenario(MonitorScenarioContext& c, const std::string& id, const std::string& what,
    const std::function<void(ScenarioReport&)>& body);

} // namespace ScenarioSteps
