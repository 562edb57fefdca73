#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "history_parts.h"
#include "history_range.h"
#include "history_store.h"
#include "reading_history.h"
#include "time_units.h"

// The one history a reader draws, figures, replays and saves from: this
// session's readings joined with what the store kept. A reader asks for a
// range at a resolution. Readings (up to a day) come from the store's rows
// before the session's first sample, read once and kept, and from the
// session's own samples read in place, never copied; minutes and hours come
// from the store alone.
//
// The store's reads may take long (a day is 86 400 rows), so they are split
// in three: NeedsRead() and Take() on the reader's thread, Read() on any
// other (it touches only the store, whose reads take their own lock).
class HistorySource {
public:
    // While a range follows the clock the kept minutes are read again at
    // most this often: they complete once a minute.
    static constexpr std::int64_t kMinutesRefetchMs = kMsPerMinute;

    // A store read wanted: Range at its resolution, for readings only the
    // part before SessionStartMs (ToMs < FromMs: none of it).
    struct StoreRead {
        HistoryRange Range;
        std::int64_t SessionStartMs = 0;
    };
    struct StoreRows {
        std::vector<StoredReading> Readings;
        std::vector<StoredMinute> Minutes;
    };

    // Without a store (null) the source is the session alone. Both must
    // outlive the source.
    HistorySource(const ReadingHistory& session, HistoryStore* store);

    // What the store must be read for before `range` can be answered; none
    // when the rows held answer it (or there is no store). Asking for
    // readings lets the minutes held go: a month of them is megabytes.
    std::optional<StoreRead> NeedsRead(const HistoryRange& range);
    // Whether the rows of `read`, once taken, answer `range`: a read under
    // way need not be asked again.
    bool Answers(const StoreRead& read, const HistoryRange& range) const;
    static StoreRows Read(HistoryStore& store, const StoreRead& read);
    void Take(const StoreRead& read, StoreRows rows);
    // NeedsRead(), Read() and Take() at once, on this thread.
    void Update(const HistoryRange& range);

    // The readings of fromMs..toMs: the kept ones before the session began,
    // then the session's.
    HistoryParts Readings(std::int64_t fromMs, std::int64_t toMs) const;
    // The kept minutes (or hours) last taken, and what they were read for.
    const std::vector<StoredMinute>& Minutes() const noexcept { return minutes_; }
    const std::optional<HistoryRange>& MinutesRange() const noexcept { return minutesRange_; }

    const ReadingHistory& Session() const noexcept { return session_; }
    HistoryStore* Store() const noexcept { return store_; }

private:
    void ForgetMinutes();
    std::int64_t SessionStartMs() const noexcept;
    StoreRead ReadFor(const HistoryRange& range) const;

    const ReadingHistory& session_;
    HistoryStore* store_;
    // The store's readings from before the session began, and what for.
    ReadingHistory kept_;
    std::optional<StoreRead> keptRead_;
    std::vector<StoredMinute> minutes_;
    std::optional<HistoryRange> minutesRange_;
};
