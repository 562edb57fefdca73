#pragma once

#include <QString>

#include "sensor_alarms.h"

// The words of an alarm's notification, in Russian as the window's: the
// summary names the sensor, the body the value and the limit.
QString AlarmSummary(const AlarmEvent& event, const QString& sensorLabel);
QString AlarmBody(const AlarmEvent& event);

// For the history window's list of kept alarms: what the alarm is about, and
// the value it was raised or cleared on with its unit (the output's alarm
// watches either quantity, so its value goes without one).
QString AlarmKindText(AlarmKind kind);
QString AlarmStateText(bool raised);
QString AlarmValueText(AlarmKind kind, double value);
