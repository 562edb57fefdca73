#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history_store.h"
#include "reading_history.h"

// The readings of a period up to a day long: the store's rows from before
// this session began, joined with the session's own history, which holds
// what the store may not have written yet. The store is asked only when the
// period reaches rows not fetched yet; otherwise an update only adds the
// session's new samples, so the redraw every second stays cheap.
class JoinedHistory {
public:
    JoinedHistory(const ReadingHistory& session, HistoryStore& store);

    // The store's rows an update must read first: `Sensor`'s from FromMs to
    // ToMs, both included (none when ToMs < FromMs).
    struct StoreRead {
        std::string Sensor;
        std::int64_t FromMs = 0;
        std::int64_t ToMs = 0;
        std::int64_t SessionStartMs = 0;
    };

    // Makes History() hold fromMs..toMs, the store's rows for `sensor` (empty:
    // every sensor's) before the session's first sample and the session's
    // samples from then on.
    void Update(const std::string& sensor, std::int64_t fromMs, std::int64_t toMs);
    // Whether Update() would read the store (a day is 86 400 rows), and what;
    // none when it only adds the session's new samples.
    std::optional<StoreRead> NeedsRead(const std::string& sensor, std::int64_t fromMs, std::int64_t toMs) const;
    // What Update() does with the rows of `read`, read elsewhere.
    void Rebuild(const StoreRead& read, const std::vector<StoredReading>& rows);
    const ReadingHistory& History() const noexcept { return joined_; }

private:
    void CopySessionAfter(std::int64_t afterMs);

    const ReadingHistory& session_;
    HistoryStore& store_;
    ReadingHistory joined_;

    bool built_ = false;
    std::string sensor_;
    std::int64_t fromMs_ = 0; // the earliest time fetched
    std::int64_t storeToMs_ = 0; // the store's rows are in up to here
    std::int64_t sessionStartMs_ = 0;
    std::int64_t copiedToMs_ = 0; // the session's samples are in up to here
};
