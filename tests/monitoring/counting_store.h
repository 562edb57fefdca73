/*
 * Stands in for a HistoryStore in tests by keeping its rows, minutes and settings changes in
 * public vectors that the test fills. Every read method counts its calls, so tests can check how
 * often the store is asked. Writes, alarm appends and Flush are no-ops. Alarms always returns an
 * empty list. Status returns whatever the test put in Now.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history_store.h"

// A store in memory that counts what it is asked: rows and settings changes
// put in by the test, read back as the SQLite store reads them, and the
// status the test sets.
class CountingStore final : public HistoryStore {
public:
    std::vector<StoredReading> Rows;
    std::vector<StoredMinute> KeptMinutes;
    std::vector<StoredSettingsChange> Changes;
    StoreStatus Now;
    // Mutable because Status() is const but still counts its calls.
    mutable int StatusReads = 0;
    int ReadingReads = 0;
    int MinuteReads = 0;
    int ChangeReads = 0;
    std::int64_t ChangesReadFromMs = 0; // the start of the last SettingsChanges() asked

    void Append(std::string_view, std::int64_t, const StatusReport&) override { }
    void AppendAlarm(const StoredAlarm&) override { }
    void Flush() override { }
    StoreStatus Status() const override
    {
        ++StatusReads;
        return Now;
    }

    std::vector<StoredReading> Readings(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs) override
    {
        ++ReadingReads;
        std::vector<StoredReading> out;
        for (const StoredReading& row : Rows) {
            // An empty sensor matches every row; both time bounds are inclusive.
            if ((sensor.empty() || row.Sensor == sensor) && row.TimeMs >= fromMs && row.TimeMs <= toMs)
                out.push_back(row);
        }
        return out;
    }
    std::vector<StoredMinute> Minutes(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs) override
    {
        ++MinuteReads;
        std::vector<StoredMinute> out;
        for (const StoredMinute& minute : KeptMinutes) {
            if ((sensor.empty() || minute.Sensor == sensor) && minute.StartMs >= fromMs && minute.StartMs <= toMs)
                out.push_back(minute);
        }
        return out;
    }
    std::vector<StoredSettingsChange> SettingsChanges(
        std::string_view sensor, std::int64_t fromMs, std::int64_t toMs) override
    {
        ++ChangeReads;
        // Recorded before filtering, so tests can check where an incremental read started.
        ChangesReadFromMs = fromMs;
        std::vector<StoredSettingsChange> out;
        for (const StoredSettingsChange& change : Changes) {
            if ((sensor.empty() || change.Sensor == sensor) && change.TimeMs >= fromMs && change.TimeMs <= toMs)
                out.push_back(change);
        }
        return out;
    }
    std::vector<StoredAlarm> Alarms(std::string_view, std::int64_t, std::int64_t) override { return {}; }
};
