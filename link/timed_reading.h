#pragma once

#include <cstdint>

#include "status_report.h"

// A status report and when it was read: the one form a reading with its
// time takes, from the link to every writer and view.
struct TimedReading {
    std::int64_t TimeMs = 0; // UTC, ms since the epoch
    StatusReport Report;
};
