#pragma once

#include <cstdint>
#include <optional>

#include "status_report.h"

// A record the link took from the sensor, decoded once for every consumer:
// its command ID, and the status report when it is one.
struct LinkRecord {
    std::uint8_t ComID = 0;
    std::optional<StatusReport> Status; // none when the record is no status report
};
