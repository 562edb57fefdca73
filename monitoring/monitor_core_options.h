#pragma once

// What the monitor core does with a reading besides following its sensor.
struct MonitorCoreOptions {
    // The session's readings, for the window's history and LEVEL tooltip.
    bool KeepSession = true;
    // The user's alarm rules (and the alarms' rows in the store).
    bool Alarms = true;
};
