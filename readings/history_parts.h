#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reading_history.h"

// The samples of a range taken in place from one history or more, oldest
// first: how the kept readings from before this session join the session's
// own without either being copied. Each part holds only samples later than
// the part before it, so walking the parts in turn is walking one history;
// a line, a band or a run of settings carries on across the join as it would
// inside one history.
class HistoryParts {
public:
    struct Part {
        const ReadingHistory* Owner = nullptr; // whose sensor names the samples' indices are
        ReadingHistory::Range Samples;
    };

    HistoryParts(std::int64_t fromMs, std::int64_t toMs) noexcept : fromMs_(fromMs), toMs_(toMs) { }
    // One history's samples of fromMs..toMs.
    HistoryParts(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs);

    // Adds `history`'s samples of the range later than those added before.
    void Add(const ReadingHistory& history);

    std::int64_t FromMs() const noexcept { return fromMs_; }
    std::int64_t ToMs() const noexcept { return toMs_; }
    const std::vector<Part>& Parts() const noexcept { return parts_; }
    std::size_t Size() const noexcept;

    // The channel's line for a plot `columns` pixels wide: per column at
    // most its lowest and highest value, in the order they came, so a spike
    // survives. The line breaks at gaps; gaps shorter than a column are
    // joined, being too narrow to see.
    std::vector<HistorySegment> Decimate(int columns, HistoryChannel channel) const;
    // Where the LEVEL output was on; bands nearer each other than joinMs
    // are drawn as one.
    std::vector<HistorySpan> LevelBands(std::int64_t joinMs = 0) const;
    // Where the reported settings stayed the same; the last reported values
    // hold across gaps until the sensor reports others.
    std::vector<SettingsRun> SettingsRuns() const;
    // The reading nearest to timeMs within kGapAfterMs of it, and whose it is.
    struct Near {
        const HistorySample* Sample = nullptr;
        const ReadingHistory* Owner = nullptr;
    };
    Near ReadingNear(std::int64_t timeMs) const;

private:
    std::int64_t fromMs_;
    std::int64_t toMs_;
    std::vector<Part> parts_;
};
