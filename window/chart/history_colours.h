#pragma once

#include <QColor>

// The history chart's colours, for the eye and for tests looking at pixels.
inline constexpr QColor kHistoryTemperatureColour(220, 0, 0);
inline constexpr QColor kHistoryHumidityColour(0, 160, 0);
inline constexpr QColor kHistoryTemperatureThresholdColour(140, 0, 70);
inline constexpr QColor kHistoryHumidityThresholdColour(0, 90, 110);
// Translucent, so the grid shows through where the LEVEL output was on.
inline constexpr QColor kHistoryLevelBandColour(255, 190, 0, 70);
// Alarms on the chart: raised ones strong, cleared ones lighter.
inline constexpr QColor kHistoryAlarmRaisedColour(230, 90, 0);
inline constexpr QColor kHistoryAlarmClearedColour(230, 90, 0, 90);
// Where the output would have been on with the thresholds being tried: a
// thinner row in a colour of its own, stronger than the real bands' so it
// shows over them.
inline constexpr QColor kHistoryWouldBeBandColour(110, 60, 200, 150);
// The LEVEL output's duty cycle per day, and settings changes on the chart.
inline constexpr QColor kHistoryLevelDutyColour(200, 130, 0);
inline constexpr QColor kHistorySettingsChangeColour(90, 90, 160);
