#pragma once

#include <cstddef>
#include <vector>

#include "history_store.h"

// What Append* queued and the writer thread takes in one go.
struct StoreBatch {
    std::vector<StoredReading> Readings;
    std::vector<StoredAlarm> Alarms;

    std::size_t Size() const noexcept { return Readings.size() + Alarms.size(); }
    bool Empty() const noexcept { return Readings.empty() && Alarms.empty(); }
};
