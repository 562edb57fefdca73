#pragma once

#include <string>

#include <QSettings>
#include <QString>

#include "alarm_settings.h"

// What the user sets per sensor and for the program, kept in QSettings. A
// sensor is kept under its stable id (its port id), so a name and alarms
// stay with the port the sensor sits in.
namespace SensorPreferences {
QString Name(QSettings& settings, const std::string& sensor);
void SetName(QSettings& settings, const std::string& sensor, const QString& name);
// The user's name for the sensor, else its port id; for titles and texts.
QString Label(QSettings& settings, const std::string& sensor);

AlarmSettings Alarms(QSettings& settings, const std::string& sensor);
void SetAlarms(QSettings& settings, const std::string& sensor, const AlarmSettings& alarms);

// Closing the window leaves the program running in the tray (off by default).
bool KeepInTray(QSettings& settings);
void SetKeepInTray(QSettings& settings, bool keep);
} // namespace SensorPreferences
