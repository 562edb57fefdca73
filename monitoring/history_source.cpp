/*
 * Joins the session's in-memory readings with rows from the history store, caching one store read
 * of readings and one of minutes or hours. NeedsRead checks the held ranges, and ReadFor shapes a
 * read: for readings, only the part before the session's first sample. Read runs it against the
 * store on any thread, and Take installs the rows.
 */
#include "history_source.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "time_units.h"

namespace {
// kNever as the start of an empty session makes a readings read cover the whole asked range, since
// min(ToMs, kNever - 1) is ToMs.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// Room for the longest range of readings (a day) and a few steps of the clock.
constexpr std::int64_t kKeptSpanMs = kMsPerDay + kMsPerHour;
} // namespace

HistorySource::HistorySource(const ReadingHistory& session, HistoryStore* store)
    : session_(session), store_(store), kept_(kKeptSpanMs)
{ }

std::int64_t HistorySource::SessionStartMs() const noexcept
{
    return session_.Empty() ? kNever : session_.Front().TimeMs;
}

HistorySource::StoreRead HistorySource::ReadFor(const HistoryRange& range) const
{
    if (range.Resolution != HistoryResolution::Readings)
        return {range, 0};
    const std::int64_t startMs = SessionStartMs();
    HistoryRange before = range;
    // The store is read only up to one ms before the session's first sample. When the session
    // covers the whole range, ToMs falls below FromMs and nothing is read.
    before.ToMs = std::min(range.ToMs, startMs - 1);
    return {std::move(before), startMs};
}

bool HistorySource::Answers(const StoreRead& read, const HistoryRange& range) const
{
    if (read.Range.Sensor != range.Sensor || read.Range.Resolution != range.Resolution ||
        range.FromMs < read.Range.FromMs)
        return false;
    if (range.Resolution != HistoryResolution::Readings) {
        // Following the clock, the minutes held do for the minute after
        // their end; a range moved back is read afresh.
        return range.ToMs >= read.Range.ToMs && range.ToMs - read.Range.ToMs < kMinutesRefetchMs;
    }
    // The session restarted (its first sample earlier than when read), or
    // dropped its oldest samples past where the kept rows end: the join
    // would have a hole or an overlap.
    const std::int64_t startMs = SessionStartMs();
    if (startMs < read.SessionStartMs)
        return false;
    // The session's part is never read from the store, so the held rows answer as long as the
    // store part still wanted ends within what was read.
    return std::min(range.ToMs, startMs - 1) <= read.Range.ToMs;
}

std::optional<HistorySource::StoreRead> HistorySource::NeedsRead(const HistoryRange& range)
{
    if (!store_)
        return std::nullopt;
    if (range.Resolution == HistoryResolution::Readings) {
        ForgetMinutes();
        if (keptRead_ && Answers(*keptRead_, range))
            return std::nullopt;
    } else if (minutesRange_ && Answers({*minutesRange_, 0}, range)) {
        return std::nullopt;
    }
    return ReadFor(range);
}

HistorySource::StoreRows HistorySource::Read(HistoryStore& store, const StoreRead& read)
{
    StoreRows rows;
    const HistoryRange& range = read.Range;
    // An empty range, as ReadFor gives when the session covers it all, yields empty rows without
    // touching the store.
    if (range.ToMs < range.FromMs)
        return rows;
    switch (range.Resolution) {
    case HistoryResolution::Readings: rows.Readings = store.Readings(range.Sensor, range.FromMs, range.ToMs); break;
    case HistoryResolution::Minutes: rows.Minutes = store.Minutes(range.Sensor, range.FromMs, range.ToMs); break;
    case HistoryResolution::Hours:
        rows.Minutes = store.MinuteSpans(range.Sensor, range.FromMs, range.ToMs, kMsPerHour);
        break;
    }
    return rows;
}

void HistorySource::Take(const StoreRead& read, StoreRows rows)
{
    if (read.Range.Resolution != HistoryResolution::Readings) {
        minutes_ = std::move(rows.Minutes);
        minutesRange_ = read.Range;
        return;
    }
    kept_.Clear();
    keptRead_ = read;
    for (const StoredReading& row : rows.Readings) {
        // Only rows inside the read range are kept, so kept_ ends before the session's first
        // sample and never overlaps it.
        if (row.TimeMs >= read.Range.FromMs && row.TimeMs <= read.Range.ToMs)
            kept_.Append(row.TimeMs, row.Report, row.Sensor);
    }
}

void HistorySource::ForgetMinutes()
{
    minutes_.clear();
    // clear() keeps the capacity; shrink_to_fit is what can give the memory back.
    minutes_.shrink_to_fit();
    minutesRange_.reset();
}

void HistorySource::Update(const HistoryRange& range)
{
    if (const std::optional<StoreRead> read = NeedsRead(range))
        Take(*read, Read(*store_, *read));
}

HistoryParts HistorySource::Readings(std::int64_t fromMs, std::int64_t toMs) const
{
    HistoryParts parts(fromMs, toMs);
    // The kept rows go in before the session's. Before any read is taken, only the session is
    // added.
    if (keptRead_)
        parts.Add(kept_);
    parts.Add(session_);
    return parts;
}
