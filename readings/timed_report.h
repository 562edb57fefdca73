#pragma once

#include <cstdint>

#include "status_report.h"

// A status report and when it was read: what the LEVEL output's statistics,
// replay and estimate take, whichever history the readings come from (the
// session's or the store's). Two readings further apart than
// ReadingHistory::kGapAfterMs have a gap between them.
struct TimedReport {
    std::int64_t TimeMs = 0; // UTC, ms since the epoch
    StatusReport Report;
};
