/*
 * Joins one sensor's stored rows from before the current session with the session's own samples
 * into joined_. NeedsRead asks for a store read when the sensor changes, the range starts earlier,
 * or the store part ends short of what the session leaves uncovered. It also asks when the session
 * starts earlier than remembered or the clock was set back. Otherwise Update only appends session
 * samples newer than copiedToMs_. Stored rows always end just before the session's first sample.
 */
#include "history_joined.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// Room for the longest raw range and a few steps of the clock.
constexpr std::int64_t kJoinedSpanMs = 25LL * 60 * 60 * 1000;
} // namespace

JoinedHistory::JoinedHistory(const ReadingHistory& session, HistoryStore& store)
    : session_(session), store_(store), joined_(kJoinedSpanMs)
{ }

std::optional<JoinedHistory::StoreRead> JoinedHistory::NeedsRead(
    const std::string& sensor, std::int64_t fromMs, std::int64_t toMs) const
{
    // An empty session counts as starting never, so the store alone covers up to toMs.
    const std::int64_t sessionStartMs = session_.Empty() ? kNever : session_.Front().TimeMs;
    // This is also true for the first sample after an empty session, because the remembered start
    // was then kNever.
    const bool sessionRestarted = sessionStartMs < sessionStartMs_;
    const bool clockSetBack = !session_.Empty() && session_.Back().TimeMs < copiedToMs_;
    // If the session starts at 1000 and toMs is 5000, the store must reach 999. A store part
    // ending at 800 is short.
    const bool storeShort = std::min(toMs, sessionStartMs - 1) > storeToMs_;
    if (built_ && sensor == sensor_ && fromMs >= fromMs_ && !storeShort && !sessionRestarted && !clockSetBack)
        return std::nullopt;
    // ToMs may fall before FromMs when the session covers the whole range; Update then reads
    // nothing from the store.
    return StoreRead{sensor, fromMs, std::min(toMs, sessionStartMs - 1), sessionStartMs};
}

void JoinedHistory::Update(const std::string& sensor, std::int64_t fromMs, std::int64_t toMs)
{
    if (const std::optional<StoreRead> read = NeedsRead(sensor, fromMs, toMs)) {
        Rebuild(*read,
            read->ToMs >= read->FromMs ? store_.Readings(read->Sensor, read->FromMs, read->ToMs)
                                       : std::vector<StoredReading>());
        return;
    }
    CopySessionAfter(copiedToMs_);
}

void JoinedHistory::Rebuild(const StoreRead& read, const std::vector<StoredReading>& rows)
{
    joined_.Clear();
    built_ = true;
    sensor_ = read.Sensor;
    fromMs_ = read.FromMs;
    sessionStartMs_ = read.SessionStartMs;
    storeToMs_ = read.ToMs;
    for (const StoredReading& row : rows) {
        if (row.TimeMs >= read.FromMs && row.TimeMs <= read.ToMs)
            joined_.Append(row.TimeMs, row.Report, row.Sensor);
    }
    // If FromMs is 0 and the store reached 999, copying resumes after 999. If the read was empty,
    // for example FromMs 500 with ToMs 399, copying resumes after 499.
    copiedToMs_ = std::max(read.FromMs, storeToMs_ + 1) - 1;
    CopySessionAfter(copiedToMs_);
}

void JoinedHistory::CopySessionAfter(std::int64_t afterMs)
{
    if (session_.Empty() || session_.Back().TimeMs <= afterMs)
        return;
    // Samples after afterMs are taken in order; those with no reading become gaps.
    for (const HistorySample& sample : session_.Between(afterMs + 1, kNever)) {
        if (sample.HasReading())
            joined_.Append(sample.TimeMs, sample.Report, session_.SensorName(sample.Sensor));
        else
            joined_.AppendGap(sample.TimeMs);
    }
    copiedToMs_ = session_.Back().TimeMs;
}
