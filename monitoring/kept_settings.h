#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "history_range.h"
#include "history_store.h"
#include "reading_history.h"

// The settings a sensor kept over a range, as the store has them: the change
// in force at the range's start and those within it. Read once when the
// range or the sensor changes; while the range moves on with the clock, only
// the changes after the last one read are asked for (over a year of ranges
// every redraw used to read every change since the first).
class KeptSettings {
public:
    explicit KeptSettings(HistoryStore& store) noexcept : store_(store) { }

    // Makes Changes() cover `range` (its resolution is not looked at).
    void Follow(const HistoryRange& range);
    // The next Follow() reads afresh.
    void Invalidate() noexcept { held_.reset(); }

    // The changes held, oldest first: the one in force at the start of the
    // range read, then every later one up to its end.
    const std::vector<StoredSettingsChange>& Changes() const noexcept { return changes_; }
    // Those from fromMs to toMs, both included.
    std::vector<StoredSettingsChange> ChangesIn(std::int64_t fromMs, std::int64_t toMs) const;
    // The stretches of fromMs..toMs over which the settings stood, the first
    // from fromMs with those in force then.
    std::vector<SettingsRun> Runs(std::int64_t fromMs, std::int64_t toMs) const;
    // How many times the store was asked, for tests that it is not for the
    // whole range at every draw.
    int FullReads() const noexcept { return fullReads_; }

private:
    HistoryStore& store_;
    std::optional<HistoryRange> held_;
    std::vector<StoredSettingsChange> changes_;
    int fullReads_ = 0;
};
