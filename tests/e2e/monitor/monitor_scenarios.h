#pragma once

#include <string>

class QtLogCapture;
class RecordingApplication;
class SensorRemote;

// The monitor's end-to-end scenarios. Each starts from the same setting
// (sensor1 plugged in with the sensor's strings, sensor2 pulled out), makes
// a fresh window, prints one PASS/FAIL line and returns whether it passed.
struct MonitorScenarioContext {
    RecordingApplication& App;
    QtLogCapture& Log;
    SensorRemote& Sensor1;
    SensorRemote& Sensor2;
};

namespace MonitorScenarios {

bool PresentAtStart(MonitorScenarioContext& c);
bool SettingsReachTheSensor(MonitorScenarioContext& c);
bool UnplugAndReplug(MonitorScenarioContext& c);
bool LookAlikesAndASecondSensor(MonitorScenarioContext& c);
bool StalledTransfers(MonitorScenarioContext& c);
bool ReportWithoutMarker(MonitorScenarioContext& c);
// Run as an ordinary user against a node only root may open. Asks the rig
// to open the node to the user by creating requestFile, waits for
// grantedFile, then replugs the sensor.
bool AccessForOrdinaryUser(MonitorScenarioContext& c, const std::string& requestFile, const std::string& grantedFile);

} // namespace MonitorScenarios
