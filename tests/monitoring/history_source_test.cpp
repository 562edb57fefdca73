// The one history source: the store's readings from before the session
// joined with the session's own in place, minutes from the store, each read
// once for a range.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "counting_store.h"
#include "history_source.h"
#include "time_units.h"

namespace {
// 2026-03-14 09:26:40 UTC, away from any minute's start.
constexpr std::int64_t kNowMs = 1'773'480'400'000;
const std::string kSensor = "sim:sensor3";

StatusReport Report(int temp, int hum)
{
    StatusReport report;
    report.Temp = static_cast<std::uint8_t>(temp);
    report.Hum = static_cast<std::uint8_t>(hum);
    report.Ton = 27;
    report.Toff = 24;
    report.Hon = 61;
    report.Hoff = 55;
    report.Toffs = -2;
    report.DispTime = 7;
    return report;
}

// The store holds kept seconds from an hour ago to 30 minutes ago, and the
// session the last 10 minutes, both once a second.
struct Rig {
    CountingStore Store;
    ReadingHistory Session;
    HistorySource Source{Session, &Store};

    Rig()
    {
        for (std::int64_t t = kNowMs - kMsPerHour; t <= kNowMs - 30 * kMsPerMinute; t += kMsPerSecond)
            Store.Rows.push_back({{t, Report(21, 44)}, kSensor});
        for (std::int64_t t = kNowMs - 10 * kMsPerMinute; t <= kNowMs; t += kMsPerSecond)
            Session.Append(t, Report(23, 48), kSensor);
    }
    HistoryRange LastHour(std::int64_t nowMs = kNowMs) const
    {
        return {kSensor, nowMs - kMsPerHour, nowMs, HistoryResolution::Readings};
    }
};
} // namespace

TEST(HistorySource, ReadingsJoinTheKeptRowsAndTheSessionInPlace)
{
    Rig rig;
    const std::optional<HistorySource::StoreRead> read = rig.Source.NeedsRead(rig.LastHour());
    ASSERT_TRUE(read);
    // Only the part before the session's first sample is the store's to give.
    EXPECT_EQ(read->Range.ToMs, kNowMs - 10 * kMsPerMinute - 1);
    rig.Source.Take(*read, HistorySource::Read(rig.Store, *read));
    EXPECT_EQ(rig.Store.ReadingReads, 1);

    const HistoryParts parts = rig.Source.Readings(kNowMs - kMsPerHour, kNowMs);
    EXPECT_EQ(parts.Size(), 1801U + 601U);
    // The session's newest samples are there as soon as it has them: no read,
    // no copy, and the store is not asked again.
    for (int s = 1; s <= 5; ++s) {
        const std::int64_t nowMs = kNowMs + s * kMsPerSecond;
        rig.Session.Append(nowMs, Report(25, 50), kSensor);
        EXPECT_FALSE(rig.Source.NeedsRead(rig.LastHour(nowMs)));
        const HistoryParts moved = rig.Source.Readings(nowMs - kMsPerHour, nowMs);
        const HistoryParts::Near newest = moved.ReadingNear(nowMs);
        ASSERT_TRUE(newest.Sample);
        EXPECT_EQ(newest.Sample->TimeMs, nowMs);
        EXPECT_EQ(newest.Sample->Report.Temp, 25);
        EXPECT_EQ(newest.Owner, &rig.Session);
    }
    EXPECT_EQ(rig.Store.ReadingReads, 1);
    // The kept part answers from the store's rows.
    const HistoryParts::Near kept = parts.ReadingNear(kNowMs - 45 * kMsPerMinute);
    ASSERT_TRUE(kept.Sample);
    EXPECT_EQ(kept.Sample->Report.Temp, 21);
    EXPECT_NE(kept.Owner, &rig.Session);
}

TEST(HistorySource, ReadsTheStoreAgainOnlyWhenTheRangeOrTheSessionMoved)
{
    struct Case {
        const char* Name;
        HistoryRange Asked;
        bool ClearSession; // the session starts afresh, earlier than before (the clock set back)
        bool Reads;
    };
    const HistoryRange hour{kSensor, kNowMs - kMsPerHour, kNowMs, HistoryResolution::Readings};
    const std::vector<Case> cases = {
        {"the same range", hour, false, false},
        {"following the clock", {kSensor, hour.FromMs + 5000, hour.ToMs + 5000}, false, false},
        {"another sensor", {"sim:sensor4", hour.FromMs, hour.ToMs}, false, true},
        {"an earlier start", {kSensor, hour.FromMs - 1, hour.ToMs}, false, true},
        {"the session started afresh", hour, true, true},
        {"minutes of the same range", {kSensor, hour.FromMs, hour.ToMs, HistoryResolution::Minutes}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig rig;
        rig.Source.Update(hour);
        if (c.ClearSession) {
            rig.Session.Clear();
            rig.Session.Append(kNowMs - 20 * kMsPerMinute, Report(22, 46), kSensor);
        }
        EXPECT_EQ(rig.Source.NeedsRead(c.Asked).has_value(), c.Reads);
    }
}

TEST(HistorySource, MinutesFollowingTheClockAreReadOnceAMinute)
{
    Rig rig;
    for (std::int64_t t = kNowMs - 7 * kMsPerDay; t <= kNowMs; t += kMsPerMinute)
        rig.Store.KeptMinutes.push_back({t, 60, 20, 22, 21.0, 40, 45, 42.5, 0.25, kSensor});
    const auto week = [](std::int64_t nowMs) {
        return HistoryRange{kSensor, nowMs - 7 * kMsPerDay, nowMs, HistoryResolution::Minutes};
    };
    for (std::int64_t s = 0; s < 150; ++s)
        rig.Source.Update(week(kNowMs + s * kMsPerSecond));
    // At 0 s, 60 s and 120 s.
    EXPECT_EQ(rig.Store.MinuteReads, 3);
    ASSERT_TRUE(rig.Source.MinutesRange());
    EXPECT_EQ(*rig.Source.MinutesRange(), week(kNowMs + 120 * kMsPerSecond));
    // The week up to 120 s on: the two minutes kept first lie before it.
    EXPECT_EQ(rig.Source.Minutes().size(), 7U * 24 * 60 + 1 - 2);
    // Back to readings: the week's minutes are let go.
    rig.Source.Update(rig.LastHour());
    EXPECT_TRUE(rig.Source.Minutes().empty());
}

TEST(HistorySource, BackToReadingsAlreadyHeldTheMinutesAreLetGo)
{
    Rig rig;
    for (std::int64_t t = kNowMs - kMsPerDay; t <= kNowMs; t += kMsPerMinute)
        rig.Store.KeptMinutes.push_back({t, 60, 20, 22, 21.0, 40, 45, 42.5, 0.25, kSensor});
    rig.Source.Update(rig.LastHour());
    rig.Source.Update({kSensor, kNowMs - kMsPerDay, kNowMs, HistoryResolution::Minutes});
    ASSERT_FALSE(rig.Source.Minutes().empty());
    // The kept readings answer the hour still: nothing is read, yet the
    // minutes go.
    const int reads = rig.Store.ReadingReads;
    rig.Source.Update(rig.LastHour());
    EXPECT_EQ(rig.Store.ReadingReads, reads);
    EXPECT_TRUE(rig.Source.Minutes().empty());
    EXPECT_FALSE(rig.Source.MinutesRange());
}

TEST(HistorySource, WithoutAStoreIsTheSessionAlone)
{
    ReadingHistory session;
    for (std::int64_t t = kNowMs - kMsPerMinute; t <= kNowMs; t += kMsPerSecond)
        session.Append(t, Report(23, 48), kSensor);
    HistorySource source(session, nullptr);
    EXPECT_FALSE(source.NeedsRead({kSensor, kNowMs - kMsPerHour, kNowMs}));
    EXPECT_EQ(source.Readings(kNowMs - kMsPerHour, kNowMs).Size(), 61U);
}
