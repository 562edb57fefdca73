#pragma once

#include <cstdint>

// The user's alarms for one sensor, each off until set. The limits are in the
// sensor's own whole units (°C, %).
struct AlarmSettings {
    bool TempAboveOn = false;
    int TempAbove = 30; // raised while the temperature is above this, °C
    bool TempBelowOn = false;
    int TempBelow = 5;
    bool HumAboveOn = false;
    int HumAbove = 70; // %
    bool HumBelowOn = false;
    int HumBelow = 30;
    // A limit's condition must hold this long before it is raised.
    int DelayS = 60;

    bool LostOn = false;
    int LostAfterS = 30; // no reading for this long

    bool OutputOn = false;
    int OutputAfterMin = 30; // LEVEL on this long without the value moving toward its off threshold

    friend bool operator==(const AlarmSettings&, const AlarmSettings&) = default;
};

// Once raised, a limit's alarm clears only when the value is back this far
// inside the limit: one step more than the sensor's own jitter of one unit,
// so a value wandering across the limit raises one alarm, not fifty.
inline constexpr int kTempClearMargin = 1; // °C
inline constexpr int kHumClearMargin = 2; // %
