// The store's rules on real files with a clock of the test's own: what is
// kept, for how long, and what is made of it.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "store_fixture.h"
#include "time_units.h"

namespace {

class StoreRules : public ::testing::Test {
protected:
    std::unique_ptr<HistoryStore> Open(std::int64_t rawKeepMs = 7 * kMsPerDay)
    {
        HistoryStoreOptions options = TestOptions(path);
        options.RawKeepMs = rawKeepMs;
        return HistoryStore::Open(options, clock.Get(), clock.Elapsed());
    }

    TempFolder folder;
    std::string path = folder.File("history.sqlite");
    TestClock clock;
};

TEST_F(StoreRules, ReadingsComeBackWithEveryFieldAfterARestart)
{
    const StatusReport first = MakeReport(21, 47, true);
    StatusReport second = MakeReport(22, 46, false);
    second.Ton = 29;
    {
        auto store = Open();
        store->Append("usb-1-1.4", kBaseMs + 1'250, first);
        store->Append("usb-1-1.4", kBaseMs + 2'250, second);
        store->Append("usb-2-3", kBaseMs + 1'750, MakeReport(18, 63, false));
        store->Flush();
        EXPECT_EQ(store->Status().Now, StoreStatus::State::Keeping);
    }
    auto store = Open();
    const auto rows = store->Readings("", kBaseMs, kBaseMs + kMsPerMinute);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].Sensor, "usb-1-1.4");
    EXPECT_EQ(rows[0].TimeMs, kBaseMs + 1'250);
    EXPECT_EQ(rows[0].Report, first);
    EXPECT_EQ(rows[1].Sensor, "usb-2-3");
    EXPECT_EQ(rows[1].Report, MakeReport(18, 63, false));
    EXPECT_EQ(rows[2].TimeMs, kBaseMs + 2'250);
    EXPECT_EQ(rows[2].Report, second);
    EXPECT_EQ(store->Status().Now, StoreStatus::State::Keeping);
    EXPECT_TRUE(store->Status().Reason.empty());
    EXPECT_TRUE(store->Status().Notice.empty());
}

// Times inside the range given, both ends included.
TEST_F(StoreRules, ARangeHoldsItsEnds)
{
    auto store = Open();
    for (int s = 0; s < 10; ++s)
        store->Append("a", kBaseMs + s * kMsPerSecond, MakeReport(20 + s, 40, false));
    store->Flush();
    const auto rows = store->Readings("a", kBaseMs + 3000, kBaseMs + 6000);
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows.front().TimeMs, kBaseMs + 3000);
    EXPECT_EQ(rows.back().TimeMs, kBaseMs + 6000);
}

struct MinuteCase {
    const char* name;
    std::vector<std::tuple<int, int, int, bool>> readings; // second of the minute, temp, hum, LEVEL on
    int samples, tempMin, tempMax;
    double tempMean;
    int humMin, humMax;
    double humMean, levelShare;
};

void PrintTo(const MinuteCase& c, std::ostream* out)
{
    *out << c.name;
}

class StoreMinutes : public StoreRules, public ::testing::WithParamInterface<MinuteCase> { };

TEST_P(StoreMinutes, AreMadeFromTheMinutesReadings)
{
    const MinuteCase& c = GetParam();
    auto store = Open();
    for (const auto& [second, temp, hum, on] : c.readings)
        store->Append("usb-1-2", kBaseMs + 5 * kMsPerMinute + second * kMsPerSecond + 125, MakeReport(temp, hum, on));
    // A reading of the next minute and one of another sensor in this one:
    // neither counts.
    store->Append("usb-1-2", kBaseMs + 6 * kMsPerMinute, MakeReport(99, 99, true));
    store->Append("usb-9", kBaseMs + 5 * kMsPerMinute + 30'000, MakeReport(1, 1, true));
    store->Flush();
    const auto minutes = store->Minutes("usb-1-2", kBaseMs + 5 * kMsPerMinute, kBaseMs + 5 * kMsPerMinute);
    ASSERT_EQ(minutes.size(), 1U);
    const StoredMinute& m = minutes[0];
    EXPECT_EQ(m.Sensor, "usb-1-2");
    EXPECT_EQ(m.StartMs, kBaseMs + 5 * kMsPerMinute);
    EXPECT_EQ(m.Samples, c.samples);
    EXPECT_EQ(m.TempMin, c.tempMin);
    EXPECT_EQ(m.TempMax, c.tempMax);
    EXPECT_DOUBLE_EQ(m.TempMean, c.tempMean);
    EXPECT_EQ(m.HumMin, c.humMin);
    EXPECT_EQ(m.HumMax, c.humMax);
    EXPECT_DOUBLE_EQ(m.HumMean, c.humMean);
    EXPECT_DOUBLE_EQ(m.LevelOnShare, c.levelShare);
}

INSTANTIATE_TEST_SUITE_P(Table, StoreMinutes,
    ::testing::Values(MinuteCase{"one_reading", {{17, 23, 51, true}}, 1, 23, 23, 23.0, 51, 51, 51.0, 1.0},
        MinuteCase{"level_on_a_quarter",
            {{0, 20, 40, true}, {10, 22, 44, false}, {20, 24, 42, false}, {59, 26, 46, false}}, 4, 20, 26, 23.0, 40, 46,
            43.0, 0.25},
        MinuteCase{"uneven_mean", {{1, 20, 60, false}, {2, 21, 61, false}, {3, 21, 63, true}}, 3, 20, 21, 62.0 / 3, 60,
            63, 184.0 / 3, 1.0 / 3},
        MinuteCase{"extremes", {{5, 0, 0, false}, {6, 255, 255, true}}, 2, 0, 255, 127.5, 0, 255, 127.5, 0.5}),
    [](const auto& row) { return std::string(row.param.name); });

// A minute written over two batches counts every reading once.
TEST_F(StoreRules, AMinuteAcrossTwoBatchesIsMadeAgainWhole)
{
    auto store = Open();
    store->Append("a", kBaseMs + 10'000, MakeReport(20, 50, true));
    store->Flush();
    ASSERT_EQ(store->Minutes("a", kBaseMs, kBaseMs).at(0).Samples, 1);
    store->Append("a", kBaseMs + 40'000, MakeReport(30, 52, false));
    store->Flush();
    const auto minutes = store->Minutes("a", kBaseMs, kBaseMs);
    ASSERT_EQ(minutes.size(), 1U);
    EXPECT_EQ(minutes[0].Samples, 2);
    EXPECT_DOUBLE_EQ(minutes[0].TempMean, 25.0);
    EXPECT_DOUBLE_EQ(minutes[0].LevelOnShare, 0.5);
}

// Gaps are where nothing was read: no row, no minute.
TEST_F(StoreRules, GapsHaveNoRows)
{
    auto store = Open();
    const std::vector<std::int64_t> seconds = {0, 1, 2, 200, 201, 600};
    for (const std::int64_t s : seconds)
        store->Append("a", kBaseMs + s * kMsPerSecond, MakeReport(20, 50, false));
    store->Flush();
    const auto rows = store->Readings("a", kBaseMs - kMsPerMinute, kBaseMs + 20 * kMsPerMinute);
    ASSERT_EQ(rows.size(), seconds.size());
    for (std::size_t i = 0; i < seconds.size(); ++i)
        EXPECT_EQ(rows[i].TimeMs, kBaseMs + seconds[i] * kMsPerSecond);
    std::vector<std::int64_t> starts;
    for (const StoredMinute& m : store->Minutes("a", kBaseMs - kMsPerMinute, kBaseMs + 20 * kMsPerMinute))
        starts.push_back((m.StartMs - kBaseMs) / kMsPerMinute);
    EXPECT_EQ(starts, (std::vector<std::int64_t>{0, 3, 10}));
}

TEST_F(StoreRules, SensorsAreKeptApart)
{
    auto store = Open();
    for (int s = 0; s < 3; ++s) {
        store->Append("usb-1-1", kBaseMs + s * kMsPerSecond, MakeReport(10 + s, 30, false));
        store->Append("usb-1-2", kBaseMs + s * kMsPerSecond, MakeReport(40 + s, 70, true));
    }
    store->Flush();
    for (const auto& [sensor, temp] : {std::pair{"usb-1-1", 10}, std::pair{"usb-1-2", 40}}) {
        const auto rows = store->Readings(sensor, kBaseMs, kBaseMs + kMsPerMinute);
        ASSERT_EQ(rows.size(), 3U) << sensor;
        for (const StoredReading& r : rows)
            EXPECT_EQ(r.Sensor, sensor);
        EXPECT_EQ(rows[0].Report.Temp, temp);
        const auto minutes = store->Minutes(sensor, kBaseMs, kBaseMs);
        ASSERT_EQ(minutes.size(), 1U) << sensor;
        EXPECT_EQ(minutes[0].TempMin, temp) << sensor;
        EXPECT_EQ(minutes[0].Samples, 3) << sensor;
    }
    EXPECT_EQ(store->Readings("", kBaseMs, kBaseMs + kMsPerMinute).size(), 6U);
    EXPECT_EQ(store->Minutes("", kBaseMs, kBaseMs).size(), 2U);
    EXPECT_TRUE(store->Readings("usb-7", kBaseMs, kBaseMs + kMsPerMinute).empty());
}

// Settings are kept as changes: a row when a sensor's settings differ from
// the last kept, also across a restart, and each reading reads back with the
// settings in force then.
TEST_F(StoreRules, SettingsAreKeptOnlyWhenTheyChange)
{
    StatusReport a = MakeReport(20, 50, false);
    StatusReport b = a;
    b.Hon = 70;
    StatusReport c = b;
    c.ActLevel = false;
    {
        auto store = Open();
        const StatusReport sequence[] = {a, a, b, b, b, c, a};
        for (int i = 0; i < 7; ++i)
            store->Append("s", kBaseMs + i * kMsPerSecond, sequence[i]);
        store->Append("t", kBaseMs + 3000, b); // another sensor's own first
        store->Flush();
    }
    auto store = Open();
    store->Append("s", kBaseMs + 8000, a); // the same as before the restart
    store->Flush();

    const auto changes = store->SettingsChanges("s", kBaseMs, kBaseMs + kMsPerMinute);
    ASSERT_EQ(changes.size(), 4U);
    const std::int64_t at[] = {0, 2000, 5000, 6000};
    const Settings news[] = {a.KeptSettings(), b.KeptSettings(), c.KeptSettings(), a.KeptSettings()};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].TimeMs, kBaseMs + at[i]) << i;
        EXPECT_EQ(changes[i].New, news[i]) << i;
        if (i == 0)
            EXPECT_FALSE(changes[i].Old.has_value());
        else
            EXPECT_EQ(changes[i].Old, news[i - 1]) << i;
    }
    const auto others = store->SettingsChanges("t", kBaseMs, kBaseMs + kMsPerMinute);
    ASSERT_EQ(others.size(), 1U);
    EXPECT_FALSE(others[0].Old.has_value());
    EXPECT_EQ(store->SettingsChanges("", kBaseMs, kBaseMs + kMsPerMinute).size(), 5U);

    const auto rows = store->Readings("s", kBaseMs + 4000, kBaseMs + 8000);
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0].Report, b); // from a change before the range
    EXPECT_EQ(rows[1].Report, c);
    EXPECT_EQ(rows[2].Report, a);
    EXPECT_EQ(rows[3].Report, a);
}

// The settings in force at a time: the last change at or before it, of the
// sensor asked for (or of any), read without every change before it.
TEST_F(StoreRules, SettingsInForceAreTheLastChangeUpToTheTime)
{
    StatusReport a = MakeReport(20, 50, false);
    StatusReport b = a;
    b.Ton = 31;
    StatusReport c = b;
    c.Toffs = 2;
    auto store = Open();
    const StatusReport sequence[] = {a, a, b, b, c};
    for (int i = 0; i < 5; ++i)
        store->Append("s", kBaseMs + i * kMsPerSecond, sequence[i]);
    store->Append("t", kBaseMs + 3000, a);
    store->Flush();

    struct Case {
        const char* Sensor;
        std::int64_t AtMs;
        std::optional<std::int64_t> ChangeMs; // none: no settings kept yet
        Settings New;
    };
    const Case cases[] = {
        {"s", kBaseMs - 1, std::nullopt, {}},
        {"s", kBaseMs, kBaseMs, a.KeptSettings()},
        {"s", kBaseMs + 1999, kBaseMs, a.KeptSettings()},
        {"s", kBaseMs + 2000, kBaseMs + 2000, b.KeptSettings()},
        {"s", kBaseMs + kMsPerMinute, kBaseMs + 4000, c.KeptSettings()},
        {"t", kBaseMs + kMsPerMinute, kBaseMs + 3000, a.KeptSettings()},
        {"", kBaseMs + 3500, kBaseMs + 3000, a.KeptSettings()},
        {"usb-7", kBaseMs + kMsPerMinute, std::nullopt, {}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(std::string(one.Sensor) + " at +" + std::to_string(one.AtMs - kBaseMs) + " ms");
        const std::optional<StoredSettingsChange> inForce = store->SettingsInForce(one.Sensor, one.AtMs);
        ASSERT_EQ(inForce.has_value(), one.ChangeMs.has_value());
        if (!inForce)
            continue;
        EXPECT_EQ(inForce->TimeMs, *one.ChangeMs);
        EXPECT_EQ(inForce->New, one.New);
    }
}

struct RetentionCase {
    const char* name;
    std::int64_t clockMinutes; // time passes to this, minutes after the first reading
    std::int64_t stepMinutes; // then the clock is set by this much, the time elapsed standing
    bool readingNow; // and a reading is kept at the clock's time
    std::int64_t oldestRawMinute; // the oldest raw row left, -1 for none
    bool aheadSaid; // the clock was said to be far ahead
};

void PrintTo(const RetentionCase& c, std::ostream* out)
{
    *out << c.name;
}

class StoreRetention : public StoreRules, public ::testing::WithParamInterface<RetentionCase> { };

// Raw rows are kept RawKeepMs (here 30 minutes) back from the newest kept,
// their minutes for good; a clock set by hand moves neither.
TEST_P(StoreRetention, ThinsRawRowsButKeepsMinutes)
{
    const RetentionCase& c = GetParam();
    auto store = Open(30 * kMsPerMinute);
    for (int m = 0; m < 60; ++m)
        store->Append("a", kBaseMs + m * kMsPerMinute + 500, MakeReport(20 + m % 7, 50, m % 2 == 0));
    store->Flush();
    clock.Set(kBaseMs + c.clockMinutes * kMsPerMinute + 500);
    clock.Step(clock.Now->load() + c.stepMinutes * kMsPerMinute);
    if (c.readingNow)
        store->Append("a", clock.Now->load(), MakeReport(30, 60, true));
    store->Flush();
    store->Flush(); // a batch more with the clock where it is
    const auto rows = store->Readings("a", 0, kBaseMs + 100 * kMsPerMinute);
    const bool readingKept = c.readingNow && clock.Now->load() <= kBaseMs + 100 * kMsPerMinute &&
        clock.Now->load() >= kBaseMs + c.oldestRawMinute * kMsPerMinute;
    if (c.oldestRawMinute < 0) {
        EXPECT_EQ(rows.size(), readingKept ? 1U : 0U);
    } else {
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().TimeMs, kBaseMs + c.oldestRawMinute * kMsPerMinute + 500);
        EXPECT_EQ(rows.back().TimeMs, readingKept ? clock.Now->load() : kBaseMs + 59 * kMsPerMinute + 500);
    }
    const auto minutes = store->Minutes("a", 0, kBaseMs + 2000 * kMsPerMinute);
    EXPECT_EQ(minutes.size(), c.readingNow ? 61U : 60U);
    EXPECT_EQ(store->Status().Notice.find("Часы компьютера переведены вперёд") != std::string::npos, c.aheadSaid)
        << store->Status().Notice;
}

INSTANTIATE_TEST_SUITE_P(Table, StoreRetention,
    ::testing::Values(RetentionCase{"all_young", 59, 0, false, 29, false},
        RetentionCase{"exactly_the_keep", 30, 0, false, 0, false},
        // No reading since: the newest kept is the last minute's, however
        // late the clock.
        RetentionCase{"half_old", 60, 0, false, 29, false}, RetentionCase{"all_old", 90, 0, false, 29, false},
        RetentionCase{"half_old_read_now", 60, 0, true, 30, false},
        RetentionCase{"all_old_read_now", 90, 0, true, -1, false},
        RetentionCase{"clock_behind_the_rows", -120, 0, false, 0, false},
        // Set back: the new reading counts in its minute, its raw row is
        // older than the newest kept by more than the keep.
        RetentionCase{"stepped_back_read_then", 59, -120, true, 29, false},
        // Set ahead: the rows it writes are not the newest kept time, and
        // it is said.
        RetentionCase{"stepped_ahead_a_day", 59, 24 * 60, true, 29, true},
        RetentionCase{"stepped_ahead_an_hour_and_more", 59, 61, true, 29, true},
        RetentionCase{"stepped_ahead_within_the_drift", 59, 50, true, 29, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Thinning runs in steps of a few thousand rows, so a batch never waits
// long behind it; the steps go on until nothing old is left.
TEST_F(StoreRules, ThinningRunsInSteps)
{
    auto store = Open(kMsPerMinute);
    constexpr int kRows = 5000;
    for (int s = 0; s < kRows; ++s)
        store->Append("a", kBaseMs + s * 100, MakeReport(20, 50, false));
    store->Flush();
    clock.Set(kBaseMs + kRows * 100 + 10 * kMsPerMinute);
    store->Append("a", clock.Now->load(), MakeReport(21, 51, false)); // the newest kept: the old rows are old
    store->Flush();
    const std::int64_t before = clock.Now->load() - 1;
    EXPECT_LE(store->Readings("a", 0, before).size(), static_cast<std::size_t>(kRows - 2000));
    for (int i = 0; i < 3; ++i)
        store->Flush();
    EXPECT_TRUE(store->Readings("a", 0, before).empty());
    EXPECT_EQ(store->Minutes("a", 0, kBaseMs + kRows * 100).size(), 9U); // 500 s of rows
}

// A reading older than the raw window is not written: its minute may have
// been made without it and lost its raw rows already.
TEST_F(StoreRules, ReadingsOlderThanTheRawWindowAreNotWritten)
{
    clock.Set(kBaseMs + 90 * kMsPerMinute);
    auto store = Open(30 * kMsPerMinute);
    store->Append("a", kBaseMs, MakeReport(20, 50, false));
    store->Append("a", kBaseMs + 80 * kMsPerMinute, MakeReport(21, 51, false));
    store->Flush();
    const auto rows = store->Readings("a", 0, kBaseMs + 100 * kMsPerMinute);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].TimeMs, kBaseMs + 80 * kMsPerMinute);
}

// The chart reads minutes for ranges past the raw rows: they span both.
TEST_F(StoreRules, MinutesSpanTheRawAndTheThinnedRange)
{
    auto store = Open(60 * kMsPerMinute);
    for (int s = 0; s < 3 * kMsPerHour / kMsPerSecond; s += 10)
        store->Append("a", kBaseMs + s * kMsPerSecond, MakeReport(20 + (s / 600) % 5, 50, false));
    store->Flush();
    clock.Set(kBaseMs + 3 * 60 * kMsPerMinute);
    store->Append("a", kBaseMs + 3 * 60 * kMsPerMinute, MakeReport(20, 50, false)); // the newest kept
    store->Flush();
    const auto minutes = store->Minutes("a", kBaseMs, kBaseMs + 3 * 60 * kMsPerMinute - 1);
    ASSERT_EQ(minutes.size(), 180U);
    for (std::size_t i = 0; i < minutes.size(); ++i) {
        EXPECT_EQ(minutes[i].StartMs, kBaseMs + static_cast<std::int64_t>(i) * kMsPerMinute);
        EXPECT_EQ(minutes[i].Samples, 6);
    }
    const auto rows = store->Readings("a", kBaseMs, kBaseMs + 3 * 60 * kMsPerMinute - 1);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().TimeMs, kBaseMs + 2 * 60 * kMsPerMinute);
    EXPECT_EQ(rows.size(), 360U);
}

TEST_F(StoreRules, AlarmsComeBackInOrder)
{
    auto store = Open();
    store->AppendAlarm({"usb-3", kBaseMs + 4000, "humidity_above", true, 71.5});
    store->AppendAlarm({"usb-3", kBaseMs + 9000, "humidity_above", false, 64.25});
    store->AppendAlarm({"usb-4", kBaseMs + 6000, "temperature_above", true, 31});
    store->Flush();
    const auto alarms = store->Alarms("usb-3", kBaseMs, kBaseMs + kMsPerMinute);
    ASSERT_EQ(alarms.size(), 2U);
    EXPECT_EQ(alarms[0].Kind, "humidity_above");
    EXPECT_TRUE(alarms[0].Raised);
    EXPECT_DOUBLE_EQ(alarms[0].Value, 71.5);
    EXPECT_FALSE(alarms[1].Raised);
    EXPECT_EQ(alarms[1].TimeMs, kBaseMs + 9000);
    const auto every = store->Alarms("", kBaseMs, kBaseMs + kMsPerMinute);
    ASSERT_EQ(every.size(), 3U);
    EXPECT_EQ(every[1].Sensor, "usb-4");
}

// The destructor writes what is queued.
TEST_F(StoreRules, ClosingWritesWhatIsQueued)
{
    {
        auto store = Open();
        store->Append("a", kBaseMs, MakeReport(20, 50, false));
    }
    EXPECT_EQ(Open()->Readings("a", kBaseMs, kBaseMs).size(), 1U);
}

// Without a flush, a batch goes out BatchMs after the last.
TEST_F(StoreRules, ABatchGoesOutOnItsOwn)
{
    HistoryStoreOptions options = TestOptions(path);
    options.BatchMs = 50;
    auto store = HistoryStore::Open(options, clock.Get(), clock.Elapsed());
    store->Append("a", kBaseMs, MakeReport(20, 50, false));
    for (int i = 0; i < 200 && store->Readings("a", kBaseMs, kBaseMs).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(store->Readings("a", kBaseMs, kBaseMs).size(), 1U);
}

} // namespace

namespace {

// Long ranges are read as spans of minutes merged; whole hours come from the
// hourly figures. Both must agree with merging the minutes themselves.
class StoreSpans : public StoreRules, public ::testing::WithParamInterface<std::int64_t> { };

TEST_P(StoreSpans, AgreeWithTheMinutesMerged)
{
    const std::int64_t spanMs = GetParam();
    auto store = Open();
    for (int s = 0; s < 3 * 3600; s += 20) {
        store->Append(
            "usb-1-1", kBaseMs + s * kMsPerSecond, MakeReport(18 + (s / 700) % 9, 35 + (s / 300) % 40, s % 140 < 60));
        if (s % 600 == 0)
            store->Append("usb-1-2", kBaseMs + s * kMsPerSecond + 10, MakeReport(30, 80, true));
        if (s % 1000 == 0)
            store->Flush(); // hours made over many batches
    }
    store->Flush();
    const std::int64_t from = kBaseMs + 7 * kMsPerMinute;
    const std::int64_t to = kBaseMs + 170 * kMsPerMinute;
    for (const char* sensor : {"usb-1-1", ""}) {
        const auto spans = store->MinuteSpans(sensor, from, to, spanMs);
        const auto merged = store->HistoryStore::MinuteSpans(sensor, from, to, spanMs);
        ASSERT_EQ(spans.size(), merged.size()) << sensor;
        ASSERT_FALSE(spans.empty());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].Sensor, merged[i].Sensor) << i;
            EXPECT_EQ(spans[i].StartMs, merged[i].StartMs) << i;
            EXPECT_EQ(spans[i].StartMs % spanMs, 0) << i;
            EXPECT_EQ(spans[i].Samples, merged[i].Samples) << i;
            EXPECT_EQ(spans[i].TempMin, merged[i].TempMin) << i;
            EXPECT_EQ(spans[i].HumMax, merged[i].HumMax) << i;
            EXPECT_NEAR(spans[i].TempMean, merged[i].TempMean, 1e-9) << i;
            EXPECT_NEAR(spans[i].LevelOnShare, merged[i].LevelOnShare, 1e-9) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StoreSpans, ::testing::Values(5 * kMsPerMinute, 60 * kMsPerMinute, 120 * kMsPerMinute));

// An hour's figures, worked out by hand: 180 readings, 20 s apart.
TEST_F(StoreRules, AnHoursFiguresHoldEveryReading)
{
    auto store = Open();
    const std::int64_t hour = SpanStart(kBaseMs, kMsPerHour) + kMsPerHour;
    for (int i = 0; i < 180; ++i)
        store->Append("a", hour + i * 20'000, MakeReport(i < 90 ? 20 : 30, 40 + i % 2, i < 45));
    store->Flush();
    const auto spans = store->MinuteSpans("a", hour, hour + kMsPerHour - 1, kMsPerHour);
    ASSERT_EQ(spans.size(), 1U);
    EXPECT_EQ(spans[0].StartMs, hour);
    EXPECT_EQ(spans[0].Samples, 180);
    EXPECT_EQ(spans[0].TempMin, 20);
    EXPECT_EQ(spans[0].TempMax, 30);
    EXPECT_DOUBLE_EQ(spans[0].TempMean, 25.0);
    EXPECT_DOUBLE_EQ(spans[0].HumMean, 40.5);
    EXPECT_DOUBLE_EQ(spans[0].LevelOnShare, 0.25);
}

} // namespace

namespace {

// The queue is bounded: past kQueueBound rows not yet written, new ones are
// dropped (the writer falls that far behind only while the file is locked).
TEST_F(StoreRules, RowsPastTheQueueBoundAreDropped)
{
    auto store = Open();
    store->Flush(); // the writer's first look at the file is over: it takes no rows until the next
    const auto bound = static_cast<std::int64_t>(HistoryStore::kQueueBound);
    for (std::int64_t i = 0; i < bound + 50; ++i)
        store->Append("a", kBaseMs + i * 10, MakeReport(20, 50, false));
    store->Flush();
    const auto rows = store->Readings("a", kBaseMs, kBaseMs + (bound + 50) * 10);
    ASSERT_EQ(rows.size(), HistoryStore::kQueueBound);
    EXPECT_EQ(rows.back().TimeMs, kBaseMs + (bound - 1) * 10);
}

} // namespace

namespace {

// The store as the programs open it: the options' defaults (raw rows kept 7
// days, a batch every 5 s), the system's elapsed clock left to the store
// where the test does not step the clock itself.
class StoreAsShipped : public StoreRules {
protected:
    std::unique_ptr<HistoryStore> OpenAsShipped()
    {
        HistoryStoreOptions options;
        options.Path = path;
        return HistoryStore::Open(options, clock.Get(), clock.Elapsed());
    }
};

// The README's promise: raw readings 7 days, minutes and hours for good.
TEST_F(StoreAsShipped, KeepsRawReadingsSevenDaysAndMinutesForGood)
{
    auto store = OpenAsShipped();
    for (std::int64_t t = kBaseMs; t <= kBaseMs + 9 * kMsPerDay; t += 30 * kMsPerMinute) {
        clock.Set(t);
        store->Append("usb-1-4", t, MakeReport(19, 48, false));
        if ((t - kBaseMs) % kMsPerDay == 0)
            store->Flush();
    }
    store->Flush();
    const std::int64_t now = kBaseMs + 9 * kMsPerDay;
    const auto rows = store->Readings("usb-1-4", 0, now);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().TimeMs, now - 7 * kMsPerDay);
    EXPECT_EQ(rows.size(), 7U * 48 + 1);
    EXPECT_EQ(store->Minutes("usb-1-4", 0, now).size(), 9U * 48 + 1);
    EXPECT_EQ(store->MinuteSpans("usb-1-4", kBaseMs, now, 60 * kMsPerMinute).size(), 9U * 24 + 1);
}

// A clock set back past the raw keep adds its readings to the minutes it
// lands in, which keep what they held; set ahead for a few seconds, and for
// more than a batch, it thins none of the week's raw rows, and says so once.
TEST_F(StoreAsShipped, AClockStepKeepsTheWeekAndItsMinutes)
{
    auto store = OpenAsShipped();
    const std::int64_t minute = kBaseMs + 34 * kMsPerMinute; // 10:00, an hour's first minute
    for (int i = 0; i < 200; ++i) // 200 samples, 300 ms apart
        store->Append("usb-2-1", minute + i * 300, MakeReport(22 + i % 3, 45 + i % 5, i < 50));
    std::int64_t now = minute;
    for (int day = 0; day < 8; ++day) {
        for (int i = 1; i <= 144; ++i) { // a reading every 10 minutes
            now += 10 * kMsPerMinute;
            clock.Set(now);
            store->Append("usb-2-1", now, MakeReport(20, 50, false));
        }
        store->Flush();
    }
    store->Flush();
    ASSERT_TRUE(store->Readings("usb-2-1", minute, minute + kMsPerMinute - 1).empty()); // thinned to its minute
    const auto weekBefore = store->Readings("usb-2-1", now - 7 * kMsPerDay, now).size();
    ASSERT_EQ(weekBefore, 7U * 144 + 1);
    const auto hourBefore = store->MinuteSpans("usb-2-1", minute, minute, 60 * kMsPerMinute).at(0).Samples;

    // Back by 8 days: 30 readings into the minute, colder and more humid.
    clock.Step(minute + 10'000);
    for (int i = 0; i < 30; ++i)
        store->Append("usb-2-1", minute + 10 * kMsPerSecond + i * kMsPerSecond, MakeReport(17, 70, true));
    store->Flush();
    store->Flush();
    const auto kept = store->Minutes("usb-2-1", minute, minute);
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].Samples, 230);
    EXPECT_EQ(kept[0].TempMin, 17);
    EXPECT_EQ(kept[0].TempMax, 24);
    EXPECT_EQ(kept[0].HumMax, 70);
    EXPECT_DOUBLE_EQ(kept[0].LevelOnShare, 80.0 / 230);
    EXPECT_EQ(store->MinuteSpans("usb-2-1", minute, minute, 60 * kMsPerMinute).at(0).Samples, hourBefore + 30);
    EXPECT_EQ(store->Readings("usb-2-1", now - 7 * kMsPerDay, now).size(), weekBefore);

    // Ahead by 8 days for 3 s, in a batch, then for two batches more.
    clock.Step(now + 8 * kMsPerDay);
    for (int i = 0; i < 3; ++i)
        store->Append("usb-2-1", now + 8 * kMsPerDay + i * kMsPerSecond, MakeReport(21, 49, false));
    store->Flush();
    const std::string notice = store->Status().Notice;
    EXPECT_NE(notice.find("вперёд на 8 сут."), std::string::npos) << notice;
    for (int batch = 0; batch < 2; ++batch) {
        store->Append("usb-2-1", now + 8 * kMsPerDay + 5000 + batch * 5000, MakeReport(21, 49, false));
        store->Flush();
    }
    clock.Step(now + 3000);
    store->Append("usb-2-1", now + 3000, MakeReport(20, 50, false));
    store->Flush();
    store->Flush();
    EXPECT_EQ(store->Readings("usb-2-1", now - 7 * kMsPerDay, now + 3000).size(), weekBefore + 1);
    EXPECT_EQ(store->Status().Notice, notice); // once: the same notice, not a new one
    EXPECT_EQ(store->Status().Now, StoreStatus::State::Keeping);
}

} // namespace

namespace {

// Rows on disk as another program sees them: a connection of its own.
std::int64_t CountRows(const std::string& path, const char* table)
{
    sqlite3* db = nullptr;
    std::int64_t count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = std::string("SELECT count(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// The exit path as the programs take it: the writer has written its batch
// and waits for the next (5 s away, as shipped) when the last readings and
// alarms come; the store is closed, and they are in the file.
TEST_F(StoreAsShipped, TheLastRowsBeforeClosingAreOnDisk)
{
    {
        auto store = OpenAsShipped();
        store->Append("usb-3-2", kBaseMs, MakeReport(24, 43, false));
        store->Flush(); // the writer is idle now, its next batch 5 s away
        ASSERT_EQ(CountRows(path, "reading"), 1);
        ASSERT_EQ(store->Readings("usb-3-2", kBaseMs, kBaseMs).size(), 1U); // a reader open too, as the window's
        for (int i = 1; i <= 3; ++i)
            store->Append("usb-3-2", kBaseMs + i * kMsPerSecond, MakeReport(24 + i, 43, i == 3));
        store->AppendAlarm({"usb-3-2", kBaseMs + 3000, "temperature_above", true, 27});
        store->AppendAlarm({"usb-3-2", kBaseMs + 3500, "output_not_working", false, 1});
    }
    // Closed, not left for the next start to recover (looked at first: a
    // read-only connection leaves a WAL of its own).
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(CountRows(path, "reading"), 4);
    EXPECT_EQ(CountRows(path, "alarm"), 2);
    EXPECT_EQ(CountRows(path, "minute"), 1);
}

} // namespace
