#pragma once

#include <string>

#include "alarm_settings.h"

// Where the monitor core reads a sensor's alarms when it first sees the
// sensor: the window's come from the user's settings (QSettings), which the
// core does not know.
class AlarmSettingsSource {
public:
    virtual ~AlarmSettingsSource() = default;
    virtual AlarmSettings AlarmSettingsOf(const std::string& sensor) = 0;
};
