#pragma once

#include <cstdint>
#include <string>

#include "reading_history.h"

class HistoryStore;

// The readings of a period up to a day long: the store's rows from before
// this session began, joined with the session's own history, which holds
// what the store may not have written yet. The store is asked only when the
// period reaches rows not fetched yet; otherwise an update only adds the
// session's new samples, so the redraw every second stays cheap.
class JoinedHistory {
public:
    JoinedHistory(const ReadingHistory& session, HistoryStore& store);

    // Makes History() hold fromMs..toMs, the store's rows for `sensor` (empty:
    // every sensor's) before the session's first sample and the session's
    // samples from then on.
    void Update(const std::string& sensor, std::int64_t fromMs, std::int64_t toMs);
    const ReadingHistory& History() const noexcept { return joined_; }

private:
    void Rebuild(const std::string& sensor, std::int64_t fromMs, std::int64_t toMs, std::int64_t sessionStartMs);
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
