#pragma once

#include <QString>

#include "sensor_alarms.h"

// The words of an alarm's notification, in Russian as the window's: the
// summary names the sensor, the body the value and the limit.
QString AlarmSummary(const AlarmEvent& event, const QString& sensorLabel);
QString AlarmBody(const AlarmEvent& event);
