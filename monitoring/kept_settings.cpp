#include "kept_settings.h"

#include <algorithm>
#include <utility>

void KeptSettings::Follow(const HistoryRange& range)
{
    HistoryRange wanted = range;
    wanted.Resolution = HistoryResolution::Readings;
    if (held_ && wanted.MovedOnFrom(*held_)) {
        if (wanted.ToMs == held_->ToMs)
            return;
        // After the last change read rather than after the last range's end:
        // the store writes in batches, so a change may reach the file after
        // a read whose range already held its time.
        const std::int64_t afterMs = changes_.empty() ? held_->FromMs : changes_.back().TimeMs;
        for (StoredSettingsChange& change : store_.SettingsChanges(wanted.Sensor, afterMs + 1, wanted.ToMs))
            changes_.push_back(std::move(change));
        held_->ToMs = wanted.ToMs;
        return;
    }
    ++fullReads_;
    changes_.clear();
    if (std::optional<StoredSettingsChange> inForce = store_.SettingsInForce(wanted.Sensor, wanted.FromMs))
        changes_.push_back(std::move(*inForce));
    for (StoredSettingsChange& change : store_.SettingsChanges(wanted.Sensor, wanted.FromMs + 1, wanted.ToMs))
        changes_.push_back(std::move(change));
    held_ = std::move(wanted);
}

std::vector<StoredSettingsChange> KeptSettings::ChangesIn(std::int64_t fromMs, std::int64_t toMs) const
{
    std::vector<StoredSettingsChange> in;
    for (const StoredSettingsChange& change : changes_) {
        if (change.TimeMs >= fromMs && change.TimeMs <= toMs)
            in.push_back(change);
    }
    return in;
}

std::vector<SettingsRun> KeptSettings::Runs(std::int64_t fromMs, std::int64_t toMs) const
{
    // The settings in force at fromMs came with the last change before it.
    std::vector<SettingsRun> runs;
    for (const StoredSettingsChange& change : changes_) {
        if (change.TimeMs > toMs)
            break;
        if (!runs.empty()) {
            if (change.TimeMs <= fromMs)
                runs.clear();
            else
                runs.back().Span.EndMs = change.TimeMs;
        }
        runs.push_back({{std::max(fromMs, change.TimeMs), toMs}, change.New});
    }
    return runs;
}
