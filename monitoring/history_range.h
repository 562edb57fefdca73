#pragma once

#include <cstdint>
#include <string>

// How fine the rows of a range are: the readings themselves, or the kept
// minutes, or those merged into hours (a year is 525 600 minutes).
enum class HistoryResolution { Readings, Minutes, Hours };

// What a cached view of the history was read for: a sensor's range at a
// resolution. A view reads again when the range it is asked for is not the
// one it holds, or not inside it.
struct HistoryRange {
    std::string Sensor; // its port id; empty: every sensor
    std::int64_t FromMs = 0; // UTC, both ends included
    std::int64_t ToMs = 0;
    HistoryResolution Resolution = HistoryResolution::Readings;

    friend bool operator==(const HistoryRange&, const HistoryRange&) = default;
    // The same sensor at the same resolution, and no moment outside this.
    bool Holds(const HistoryRange& inner) const noexcept
    {
        return Sensor == inner.Sensor && Resolution == inner.Resolution && FromMs <= inner.FromMs && ToMs >= inner.ToMs;
    }
    // The same sensor and resolution, over a range starting no earlier: a
    // range following the clock moves on this way, and only its new end is
    // to be read.
    bool MovedOnFrom(const HistoryRange& held) const noexcept
    {
        return Sensor == held.Sensor && Resolution == held.Resolution && FromMs >= held.FromMs && ToMs >= held.ToMs;
    }
};
