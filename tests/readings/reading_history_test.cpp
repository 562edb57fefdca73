// The session's reading history: appending and dropping, gaps, range
// queries and the decimated lines, bands and runs the chart draws.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "history_parts.h"
#include "reading_history.h"
#include "time_units.h"

namespace {
// Temperature that Feed reads as "no reading" and turns into an AppendGap call; no real reading
// can take it, since real temperatures are cast to an unsigned byte.
constexpr int kGap = -1;

// One poll tick: a reading (temperature, humidity, LEVEL output, Ton) or,
// with temp kGap, none.
struct Tick {
    std::int64_t TimeMs;
    // Defaulting to kGap makes a brace list with only a time, such as {3000}, a gap tick, while
    // {3000, 20} is a 20 °C reading with the other fields at their defaults.
    int Temp = kGap;
    int Hum = 50;
    bool Level = false;
    int Ton = 25;
};

// Replays ticks in the given order: gap ticks become AppendGap, all others become a report
// appended under the one sensor name, so tests needing a second sensor call Append directly.
void Feed(ReadingHistory& history, const std::vector<Tick>& ticks)
{
    for (const Tick& tick : ticks) {
        if (tick.Temp == kGap) {
            history.AppendGap(tick.TimeMs);
            continue;
        }
        // Only temperature, humidity, LEVEL output and Ton are filled; every other report field
        // keeps its default in every fed sample.
        StatusReport report;
        report.Temp = static_cast<std::uint8_t>(tick.Temp);
        report.Hum = static_cast<std::uint8_t>(tick.Hum);
        report.LevelOut = tick.Level;
        report.Ton = static_cast<std::uint8_t>(tick.Ton);
        history.Append(tick.TimeMs, report, "sim:sensor0");
    }
}

// Readings once a second from fromS to toS, both included.
std::vector<Tick> Seconds(int fromS, int toS, int temp = 20)
{
    // Both ends count, so Seconds(0, 2) yields three ticks, at 0, 1000 and 2000 ms.
    std::vector<Tick> ticks;
    for (int s = fromS; s <= toS; ++s)
        ticks.push_back({s * kMsPerSecond, temp});
    return ticks;
}

// Concatenates without sorting, so a case controls exactly the order of times the history sees,
// including a clock set back.
std::vector<Tick> Join(std::vector<std::vector<Tick>> parts)
{
    std::vector<Tick> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Reduces decimated output to point counts per segment, so a case states where lines break without
// spelling out every point.
std::vector<std::size_t> SegmentSizes(const std::vector<HistorySegment>& segments)
{
    std::vector<std::size_t> sizes;
    for (const HistorySegment& segment : segments)
        sizes.push_back(segment.size());
    return sizes;
}
} // namespace

TEST(ReadingHistory, AppendAndDrop)
{
    struct Case {
        const char* Name;
        std::vector<Tick> Ticks;
        std::size_t Size;
        std::int64_t FrontMs;
    };
    // Worked against a 10 s span: 0..12 s keeps 2000..12000, 11 samples; gaps at 2000..4000
    // collapse into one sample, giving 0, 1000, gap, 5000, 6000; a gap at 0 plus readings to 11 s
    // ages out, leaving front 1000; a reading at 4999 drops only 5000, keeping 0..4000 plus
    // itself; a gap at 1500 keeps 0 and 1000 plus the gap.
    const std::vector<Case> cases = {
        {"a full span is kept", Seconds(0, 10), 11, 0},
        {"older than the span is dropped", Seconds(0, 12), 11, 2000},
        {"gaps in a row are kept as one", Join({Seconds(0, 1), {{2000}, {3000}, {4000}}, Seconds(5, 6)}), 5, 0},
        {"a gap ages out like a reading", Join({{{0}}, Seconds(1, 11)}), 11, 1000},
        // 0, 1000, 2000 stay; 3000..5000 would lie in the future of 2500.
        {"a clock set back drops only what lies after it", Join({Seconds(0, 5), {{2500, 20}}}), 4, 0},
        {"a clock set back 1 ms keeps all but the last", Join({Seconds(0, 5), {{4999, 20}}}), 6, 0},
        {"a gap after a clock set back", Join({Seconds(0, 5), {{1500}}}), 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The argument is the span kept, in ms; a sample exactly the span older than the newest
        // stays, as the first case's 11 samples from 0 to 10000 show.
        ReadingHistory history(10'000);
        Feed(history, c.Ticks);
        EXPECT_EQ(history.Size(), c.Size);
        // Checked before Front and Back are read, since each case expects at least one sample.
        ASSERT_FALSE(history.Empty());
        EXPECT_EQ(history.Front().TimeMs, c.FrontMs);
        EXPECT_EQ(history.Back().TimeMs, c.Ticks.back().TimeMs);
    }
}

TEST(ReadingHistory, KeepsTheReportAndTheSensor)
{
    ReadingHistory history;
    StatusReport report;
    report.Temp = 23;
    report.Hum = 41;
    report.Toffs = -3;
    report.Hoff = 70;
    history.Append(1000, report, "sim:sensor0");
    history.Append(2000, report, "sim:sensor1");
    history.AppendGap(3000);
    ASSERT_EQ(history.Size(), 3u);
    EXPECT_EQ(history.Front().Report, report);
    // SensorName turns a sample's sensor index back into the name given to Append.
    EXPECT_EQ(history.SensorName(history.Front().Sensor), "sim:sensor0");
    // A gap sample carries no sensor, and its index names the empty string.
    EXPECT_EQ(history.SensorName(history.Back().Sensor), "");
    // The second name appended takes the index after the first, masked to one byte, so it is
    // looked up without reading its own sample.
    EXPECT_EQ(history.SensorName((history.Front().Sensor + 1) & 0xFF), "sim:sensor1");
    EXPECT_FALSE(history.Back().HasReading());
}

TEST(ReadingHistory, RangeQueries)
{
    struct Case {
        const char* Name;
        std::int64_t FromMs;
        std::int64_t ToMs;
        std::size_t Size;
        std::int64_t FirstMs;
    };
    // Both ends are included: 3000..5000 holds three samples, 3500..5500 holds 4000 and 5000, and
    // a reversed range holds none.
    const std::vector<Case> cases = {
        {"everything", 0, 9000, 10, 0},
        {"both ends included", 3000, 5000, 3, 3000},
        {"between samples", 3500, 5500, 2, 4000},
        {"before the first", -5000, -1, 0, 0},
        {"after the last", 9001, 20000, 0, 0},
        {"reversed", 5000, 3000, 0, 0},
    };
    ReadingHistory history;
    Feed(history, Seconds(0, 9));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ReadingHistory::Range range = history.Between(c.FromMs, c.ToMs);
        EXPECT_EQ(range.size(), c.Size);
        // The first time is read only from a non-empty range.
        if (range.size() > 0) {
            EXPECT_EQ(range.begin()->TimeMs, c.FirstMs);
        }
    }
}

TEST(ReadingHistory, ReadingNear)
{
    ReadingHistory history;
    // Readings at 0, 1000 and 2000, a gap at 3000, then readings at 10000 and 11000.
    Feed(history, Join({Seconds(0, 2, 21), {{3000}}, Seconds(10, 11, 22)}));
    const auto near = [&](std::int64_t t) {
        // The parts span the whole history; a null Sample means nothing was found and becomes -1.
        const HistorySample* sample = HistoryParts(history, 0, history.Back().TimeMs).ReadingNear(t).Sample;
        return sample ? sample->TimeMs : -1;
    };
    EXPECT_EQ(near(1400), 1000);
    EXPECT_EQ(near(2900), 2000); // the gap sample is no reading
    // 6000, inside the pause after the gap, finds nothing, while 9000, a second before the next
    // reading, finds 10000.
    EXPECT_EQ(near(6000), -1);
    EXPECT_EQ(near(9000), 10000);
}

// The newest reading of a sensor, or of any, within the look-back: gap
// samples and other sensors' readings are passed over, and a sensor not
// heard from within it is none.
TEST(ReadingHistory, LatestReadingLooksBackTenMinutesOfTicks)
{
    constexpr std::int64_t kStartMs = 1'773'480'400'250; // 2026-03-14 09:26:40.250 UTC
    // Used as a count of one-second ticks: in the boundary cases the newest sample lies kLookBack
    // - 1 or kLookBack ticks after sensor1's reading.
    constexpr int kLookBack = ReadingHistory::kLatestLookBack;
    StatusReport report;
    report.Temp = 23;
    report.Hum = 47;
    struct Case {
        const char* Name;
        int OwnAt; // the tick of sim:sensor1's last reading
        int OthersUntil; // sim:sensor2 reads from the next tick on, up to this one
        int GapsUntil; // then gap samples up to this tick
        const char* Asked;
        int FoundAt; // -1: none
    };
    // LatestReading takes no clock, so the look-back is measured against the history's newest
    // sample: with sensor1 at tick 0 and sensor2 through tick 3, any sensor gives tick 3 and
    // sensor1 gives tick 0; gaps at ticks 1..5 are passed over to tick 0; and an empty name asks
    // for any sensor.
    const std::vector<Case> cases = {
        {"the newest of any", 0, 3, 3, "", 3},
        {"the named one past the others", 0, 3, 3, "sim:sensor1", 0},
        {"past gap samples", 0, 0, 5, "", 0},
        {"the last within the look-back", 0, kLookBack - 1, kLookBack - 1, "sim:sensor1", 0},
        {"one beyond it is none", 0, kLookBack, kLookBack, "sim:sensor1", -1},
        {"no such sensor", 0, 3, 3, "sim:sensor9", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ReadingHistory history;
        // An empty history yields null for every name, the empty one included.
        EXPECT_EQ(history.LatestReading(c.Asked), nullptr);
        const auto at = [](int tick) { return kStartMs + tick * kMsPerSecond; };
        history.Append(at(c.OwnAt), report, "sim:sensor1");
        for (int tick = c.OwnAt + 1; tick <= c.OthersUntil; ++tick)
            history.Append(at(tick), report, "sim:sensor2");
        // A run of gaps is kept as one sample.
        for (int tick = c.OthersUntil + 1; tick <= c.GapsUntil; ++tick)
            history.AppendGap(at(tick));
        const HistorySample* found = history.LatestReading(c.Asked);
        if (c.FoundAt < 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->TimeMs, at(c.FoundAt));
    }
}

// Where lines break: every case is drawn a millisecond to a column, so only
// the gaps themselves decide.
TEST(ReadingHistory, GapsBreakTheLine)
{
    struct Case {
        const char* Name;
        std::vector<Tick> Ticks;
        std::vector<std::size_t> Segments;
    };
    // A reading 2400 ms late still joins the line, while one 3000 ms after the last breaks it; a
    // leading gap adds no empty segment, and gaps alone draw nothing.
    const std::vector<Case> cases = {
        {"readings every second", Seconds(0, 5), {6}},
        {"no sensor held for a tick", Join({Seconds(0, 2), {{3000}}, Seconds(4, 5)}), {3, 2}},
        {"a tick late is no gap", Join({Seconds(0, 2), {{4400, 20}}}), {4}},
        {"readings missing for 3 s", Join({Seconds(0, 2), Seconds(5, 6)}), {3, 2}},
        {"a gap at the start", Join({{{0}}, Seconds(1, 3)}), {3}},
        {"only gaps", {{0}, {1000}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ReadingHistory history;
        Feed(history, c.Ticks);
        const std::int64_t to = history.Back().TimeMs;
        EXPECT_EQ(
            SegmentSizes(HistoryParts(history, 0, to).Decimate(static_cast<int>(to) + 1, HistoryChannel::Temperature)),
            c.Segments);
    }
}

TEST(ReadingHistory, Decimation)
{
    struct Case {
        const char* Name;
        std::vector<Tick> Ticks;
        int Columns;
        std::vector<std::size_t> Segments;
    };
    // An hour of 20 °C with one spike to 30 °C at 1000 s and a dip to
    // 10 °C at 2000 s.
    std::vector<Tick> hour = Seconds(0, 3599);
    // Indices equal seconds here because the ticks start at 0 s.
    hour[1000].Temp = 30;
    hour[2000].Temp = 10;
    // Over 36 columns of 100 s, 34 flat columns keep one point each and the two holding the spike
    // or the dip keep two, 38 in all; over 10 columns of about 10 s, readings missing from 50 to
    // 59 s break into 5 and 4 points, while missing 50..52 s does not.
    const std::vector<Case> cases = {
        {"a point per reading when columns outnumber readings", Seconds(0, 9), 100, {10}},
        // 3600 readings in 36 columns: the flat ones keep a point each, the
        // two with a spike or a dip keep both ends.
        {"a column keeps its lowest and highest", hour, 36, {38}},
        {"a gap wider than a column breaks", Join({Seconds(0, 49), Seconds(60, 99)}), 10, {5, 4}},
        {"a gap narrower than a column is joined", Join({Seconds(0, 49), Seconds(53, 99)}), 10, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ReadingHistory history;
        Feed(history, c.Ticks);
        const auto segments =
            HistoryParts(history, 0, history.Back().TimeMs).Decimate(c.Columns, HistoryChannel::Temperature);
        EXPECT_EQ(SegmentSizes(segments), c.Segments);
        // Starting outside every value fed, so each point moves them; only the hour case has over
        // 2000 ticks and must still reach 10 and 30.
        int low = 100;
        int high = 0;
        for (const HistorySegment& segment : segments) {
            for (std::size_t i = 0; i < segment.size(); ++i) {
                low = std::min(low, segment[i].Value);
                high = std::max(high, segment[i].Value);
                if (i > 0) {
                    // Points within a segment strictly increase in time, including the two kept
                    // from one column.
                    EXPECT_LT(segment[i - 1].TimeMs, segment[i].TimeMs);
                }
            }
        }
        EXPECT_EQ(low, c.Ticks.size() > 2000 ? 10 : 20);
        EXPECT_EQ(high, c.Ticks.size() > 2000 ? 30 : 20);
    }
}

TEST(ReadingHistory, DecimationKeepsTheTrueExtremesInTheirOrder)
{
    // The highest of a column is neither its first nor its last reading.
    ReadingHistory history;
    Feed(history, {{1000, 20}, {2000, 30}, {3000, 25}, {4000, 22}});
    // A single column over 1000..4000 keeps its lowest, 20 at 1000, and highest, 30 at 2000, in
    // time order, dropping the first-or-last choice.
    const auto segments = HistoryParts(history, 1000, 4000).Decimate(1, HistoryChannel::Temperature);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0], (HistorySegment{{1000, 20}, {2000, 30}}));
    Feed(history, {{5000, 24}, {6000, 14}, {7000, 19}});
    // Queried over 5000..7000 only, so the earlier samples are outside; the high of 24 comes
    // before the low of 14 and keeps that order.
    const auto dip = HistoryParts(history, 5000, 7000).Decimate(1, HistoryChannel::Temperature);
    ASSERT_EQ(dip.size(), 1u);
    EXPECT_EQ(dip[0], (HistorySegment{{5000, 24}, {6000, 14}}));
}

TEST(ReadingHistory, DecimatesTheChosenChannel)
{
    ReadingHistory history;
    // Brace order is time, temperature, humidity, so each channel must return its own field.
    Feed(history, {{0, 21, 61}, {1000, 22, 62}});
    const auto humidity = HistoryParts(history, 0, 1000).Decimate(10, HistoryChannel::Humidity);
    ASSERT_EQ(humidity.size(), 1u);
    EXPECT_EQ(humidity[0], (HistorySegment{{0, 61}, {1000, 62}}));
    const auto temperature = HistoryParts(history, 0, 1000).Decimate(10, HistoryChannel::Temperature);
    ASSERT_EQ(temperature.size(), 1u);
    EXPECT_EQ(temperature[0], (HistorySegment{{0, 21}, {1000, 22}}));
}

TEST(ReadingHistory, LevelBands)
{
    struct Case {
        const char* Name;
        std::vector<Tick> Ticks;
        std::int64_t JoinMs;
        std::vector<HistorySpan> Bands;
    };
    // One reading a second at 20 °C and 50 %, with the LEVEL output taken from each flag.
    const auto levels = [](std::vector<bool> on) {
        std::vector<Tick> ticks;
        for (std::size_t i = 0; i < on.size(); ++i)
            ticks.push_back({static_cast<std::int64_t>(i) * kMsPerSecond, 20, 50, on[i]});
        return ticks;
    };
    // A band runs from the first on reading to the reading that turns it off, or to the last on
    // reading: off at 1000 gives {0, 1000}, on only at 3000 gives {3000, 3000}. With joinMs 2500
    // the 2000 ms between them merges both into {0, 3000}. A gap closes a band at its last on
    // reading, 1000, not at the gap.
    const std::vector<Case> cases = {
        {"never on", levels({false, false, false}), 0, {}},
        {"on until switched off", levels({false, true, true, false}), 0, {{1000, 3000}}},
        {"on to the end", levels({false, true, true}), 0, {{1000, 2000}}},
        {"two bands", levels({true, false, false, true}), 0, {{0, 1000}, {3000, 3000}}},
        {"bands nearer than joinMs are one", levels({true, false, false, true}), 2500, {{0, 3000}}},
        {"a gap ends a band", Join({{{0, 20, 50, true}, {1000, 20, 50, true}, {2000}, {3000, 20, 50, true}}}), 0,
            {{0, 1000}, {3000, 3000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ReadingHistory history;
        Feed(history, c.Ticks);
        // The window 0..10'000 covers every tick of every case.
        EXPECT_EQ(HistoryParts(history, 0, 10'000).LevelBands(c.JoinMs), c.Bands);
    }
}

TEST(ReadingHistory, SettingsRunsChangeWhereAThresholdChanged)
{
    ReadingHistory history;
    Feed(history,
        {{0, 20, 50, false, 25}, {1000, 20, 50, false, 25}, {2000}, {9000, 20, 50, false, 25},
            {10000, 20, 50, false, 27}, {11000, 20, 50, false, 27}});
    const std::vector<SettingsRun> runs = HistoryParts(history, 0, 20'000).SettingsRuns();
    ASSERT_EQ(runs.size(), 2u);
    // A run ends where the next one starts, at 10000, and spans the gap from 2000 to 9000 because
    // the settings on both sides match.
    EXPECT_EQ(runs[0].Span, (HistorySpan{0, 10000})); // held across the gap
    EXPECT_EQ(runs[0].Kept.Ton, 25);
    EXPECT_EQ(runs[1].Span, (HistorySpan{10000, 11000}));
    EXPECT_EQ(runs[1].Kept.Ton, 27);
}

TEST(ReadingHistory, FullDayFitsTheMemoryGoal)
{
    ReadingHistory history;
    StatusReport report;
    for (std::int64_t s = 0; s < 2 * 24 * 3600; ++s)
        history.Append(s * kMsPerSecond, report, "sim:sensor0");
    // Two days of one-second readings leave one day plus one sample, so the default span keeps 24
    // h with both ends included.
    EXPECT_EQ(history.Size(), 24u * 3600 + 1);
    EXPECT_LT(history.MemoryBytes(), 4u * 1024 * 1024);
}

// Two histories joined in place draw what one history holding both draws:
// the line, the bands and the settings runs carry on across the join, and a
// gap at it breaks them as a gap inside one history does.
TEST(HistoryParts, JoinedInPlaceDrawAsOneHistory)
{
    struct Case {
        const char* Name;
        std::vector<Tick> Ticks;
        std::int64_t SplitMs; // the first sample of the second history
    };
    // Readings to 20 s at defaults, two at 21 and 22 s with other temperature, humidity, LEVEL on
    // and Ton 26, then defaults again from 23 s at 21 °C, so settings change at 21000 and 23000.
    const std::vector<Tick> switching =
        Join({Seconds(0, 20), {{21000, 22, 51, true, 26}, {22000, 23, 52, true, 26}}, Seconds(23, 40, 21)});
    const std::vector<Case> cases = {
        {"joined mid-stretch", switching, 22000},
        {"joined where the settings change", switching, 21000},
        {"joined at a pause longer than a tick", Join({Seconds(0, 10), Seconds(15, 30)}), 15000},
        {"joined at a gap sample", Join({Seconds(0, 10), {{11000}}, Seconds(12, 30)}), 11000},
        {"the second one empty", Seconds(0, 30), 99000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ReadingHistory whole;
        ReadingHistory before;
        ReadingHistory after;
        Feed(whole, c.Ticks);
        std::vector<Tick> first;
        std::vector<Tick> second;
        for (const Tick& tick : c.Ticks)
            (tick.TimeMs < c.SplitMs ? first : second).push_back(tick);
        Feed(before, first);
        Feed(after, second);
        // One window covering everything and one cutting into both histories' ends.
        for (const auto& [fromMs, toMs] : {std::pair<std::int64_t, std::int64_t>{0, 40000}, {5000, 25000}}) {
            HistoryParts parts(fromMs, toMs);
            parts.Add(before);
            parts.Add(after);
            EXPECT_EQ(parts.Size(), whole.Between(fromMs, toMs).size());
            // Seven columns force several readings into a column; 400 exceed the readings in
            // either window, so each is kept.
            for (const int columns : {7, 400}) {
                EXPECT_EQ(parts.Decimate(columns, HistoryChannel::Temperature),
                    HistoryParts(whole, fromMs, toMs).Decimate(columns, HistoryChannel::Temperature));
                EXPECT_EQ(parts.Decimate(columns, HistoryChannel::Humidity),
                    HistoryParts(whole, fromMs, toMs).Decimate(columns, HistoryChannel::Humidity));
            }
            EXPECT_EQ(parts.LevelBands(), HistoryParts(whole, fromMs, toMs).LevelBands());
            const std::vector<SettingsRun> runs = parts.SettingsRuns();
            const std::vector<SettingsRun> wholeRuns = HistoryParts(whole, fromMs, toMs).SettingsRuns();
            ASSERT_EQ(runs.size(), wholeRuns.size());
            for (std::size_t i = 0; i < runs.size(); ++i) {
                EXPECT_EQ(runs[i].Span, wholeRuns[i].Span);
                EXPECT_TRUE(runs[i].Kept == wholeRuns[i].Kept);
            }
            // Near also names the history that owns the sample, so its sensor index resolves
            // against that history's own names.
            const HistoryParts::Near near = parts.ReadingNear(c.SplitMs);
            const HistorySample* wholeNear = HistoryParts(whole, fromMs, toMs).ReadingNear(c.SplitMs).Sample;
            ASSERT_EQ(near.Sample != nullptr, wholeNear != nullptr);
            if (wholeNear) {
                EXPECT_EQ(near.Sample->TimeMs, wholeNear->TimeMs);
                EXPECT_EQ(near.Owner->SensorName(near.Sample->Sensor), "sim:sensor0");
            }
        }
    }
}

// A history added after one that already reaches past its samples adds
// only its later ones: the parts never run backwards.
TEST(HistoryParts, LaterPartAddsOnlyLaterSamples)
{
    ReadingHistory kept;
    ReadingHistory session;
    Feed(kept, Seconds(0, 20));
    Feed(session, Seconds(15, 30));
    HistoryParts parts(0, 30000);
    parts.Add(kept);
    parts.Add(session);
    // The overlap from 15 to 20 s is taken once, from the first history added, leaving 31 samples
    // for 0..30 s.
    EXPECT_EQ(parts.Size(), 31U);
    ASSERT_EQ(parts.Parts().size(), 2U);
    // The second part starts at the first sample after the first part's last, 20000.
    EXPECT_EQ(parts.Parts()[1].Samples.Begin->TimeMs, 21000);
}
