// The settings changes of a range: read once for the range, the one in force
// at its start with them, then only the changes after the last one read.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "counting_store.h"
#include "kept_settings.h"
#include "time_units.h"

namespace {
// 2026-03-14 09:26:40 UTC.
constexpr std::int64_t kNowMs = 1'773'480'400'000;
const std::string kSensor = "sim:sensor3";

Settings WithTon(int ton)
{
    return Settings{-2, 7, static_cast<std::uint8_t>(ton), 24, 61, 55, true};
}

StoredSettingsChange Change(std::int64_t timeMs, int ton)
{
    return {kSensor, timeMs, WithTon(ton - 1), WithTon(ton)};
}

HistoryRange Year(std::int64_t nowMs)
{
    return {kSensor, nowMs - 365 * kMsPerDay, nowMs, HistoryResolution::Hours};
}
} // namespace

TEST(KeptSettings, ReadsTheRangeOnceThenOnlyTheNewChanges)
{
    CountingStore store;
    // One long before the range (in force at its start), two within it.
    store.Changes = {
        Change(kNowMs - 400 * kMsPerDay, 26), Change(kNowMs - 100 * kMsPerDay, 28), Change(kNowMs - kMsPerDay, 30)};
    KeptSettings kept(store);
    kept.Follow(Year(kNowMs));
    ASSERT_EQ(kept.Changes().size(), 3U);
    EXPECT_EQ(kept.FullReads(), 1);

    // A minute of redraws following the clock, and a change kept meanwhile.
    store.Changes.push_back(Change(kNowMs + 30 * kMsPerSecond, 31));
    for (std::int64_t s = 1; s <= 60; ++s)
        kept.Follow(Year(kNowMs + s * kMsPerSecond));
    EXPECT_EQ(kept.FullReads(), 1);
    // Each asks only after the last change it holds, never from the start.
    EXPECT_EQ(store.ChangesReadFromMs, kNowMs + 30 * kMsPerSecond + 1);
    ASSERT_EQ(kept.Changes().size(), 4U);

    const std::int64_t toMs = kNowMs + 60 * kMsPerSecond;
    const std::int64_t fromMs = toMs - 365 * kMsPerDay;
    const std::vector<SettingsRun> runs = kept.Runs(fromMs, toMs);
    ASSERT_EQ(runs.size(), 4U);
    EXPECT_EQ(runs[0].Span, (HistorySpan{fromMs, kNowMs - 100 * kMsPerDay}));
    EXPECT_TRUE(runs[0].Kept == WithTon(26));
    EXPECT_EQ(runs[3].Span, (HistorySpan{kNowMs + 30 * kMsPerSecond, toMs}));
    EXPECT_TRUE(runs[3].Kept == WithTon(31));
    // The markers: the changes within the range only.
    EXPECT_EQ(kept.ChangesIn(fromMs, toMs).size(), 3U);
}

TEST(KeptSettings, AChangeReachingTheFileLateIsStillRead)
{
    CountingStore store;
    store.Changes = {Change(kNowMs - kMsPerHour, 26)};
    KeptSettings kept(store);
    kept.Follow(Year(kNowMs));
    kept.Follow(Year(kNowMs + 5 * kMsPerSecond));
    // Written with the store's next batch: its time is before the last
    // range's end.
    store.Changes.push_back(Change(kNowMs + 2 * kMsPerSecond, 27));
    kept.Follow(Year(kNowMs + 10 * kMsPerSecond));
    ASSERT_EQ(kept.Changes().size(), 2U);
    EXPECT_EQ(kept.Changes().back().TimeMs, kNowMs + 2 * kMsPerSecond);
}

TEST(KeptSettings, ReadsAfreshWhenTheSensorOrTheRangeMovedBack)
{
    struct Case {
        const char* Name;
        HistoryRange Next;
    };
    const HistoryRange year = Year(kNowMs);
    const std::vector<Case> cases = {
        {"another sensor", {"sim:sensor4", year.FromMs, year.ToMs}},
        {"an earlier start", {kSensor, year.FromMs - kMsPerDay, year.ToMs - kMsPerDay}},
        {"an earlier end", {kSensor, year.FromMs, year.ToMs - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CountingStore store;
        store.Changes = {Change(kNowMs - 400 * kMsPerDay, 26)};
        KeptSettings kept(store);
        kept.Follow(year);
        kept.Follow(c.Next);
        EXPECT_EQ(kept.FullReads(), 2);
    }
}
