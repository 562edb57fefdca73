// The monitor core on a real store file: what a reading becomes (session,
// store rows, alarms) and what the faces hear, at times of the test's own.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alarm_kind.h"
#include "alarm_settings_source.h"
#include "counting_store.h"
#include "history_parts.h"
#include "history_store.h"
#include "monitor_core.h"
#include "monitor_listener.h"
#include "store_fixture.h"
#include "time_units.h"

namespace {
// 2026-03-14 09:26:07.250 UTC: away from zero and from a second's start, so
// a time taken from elsewhere, or cut to seconds, shows.
constexpr std::int64_t kStartMs = 1'773'480'367'250;
const std::string kCellar = "usb-3-1.4:1.0";
const std::string kAttic = "usb-1-2:1.0";

StatusReport Report(int temp, int hum, bool levelOn = true)
{
    return MakeReport(temp, hum, levelOn);
}

// What a face heard, in order, as one line each.
class RecordingListener : public MonitorListener {
public:
    std::vector<std::string> Heard;

    void OnAlarms(const std::string& sensor, const std::vector<AlarmEvent>& events) override
    {
        std::string line = "alarms " + sensor + ":";
        for (const AlarmEvent& e : events) {
            line += " " + std::string(AlarmKindWord(e.Kind)) + (e.Raised ? "+" : "-") + "@" +
                std::to_string(e.TimeMs - kStartMs) + "=" + std::to_string(e.Value);
        }
        Heard.push_back(line);
    }
    void OnStoreStatus(const StoreStatus& status) override
    {
        Heard.push_back("store " + std::to_string(static_cast<int>(status.Now)) + " " + status.Notice);
    }
    void OnSensorHeld(const std::string& sensor) override { Heard.push_back("held " + sensor); }
    void OnSensorLost(const std::string& sensor) override { Heard.push_back("lost " + sensor); }
};

// The user's alarms per sensor, and which sensors were asked for.
class TableAlarmSource : public AlarmSettingsSource {
public:
    std::map<std::string, AlarmSettings> Table;
    std::vector<std::string> Asked;

    AlarmSettings AlarmSettingsOf(const std::string& sensor) override
    {
        Asked.push_back(sensor);
        const auto found = Table.find(sensor);
        return found == Table.end() ? AlarmSettings{} : found->second;
    }
};

AlarmSettings TempAbove(int limit, int delayS)
{
    AlarmSettings settings;
    settings.TempAboveOn = true;
    settings.TempAbove = limit;
    settings.DelayS = delayS;
    return settings;
}

class MonitorCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written only when flushed, so a row is there because it was given.
        store = HistoryStore::Open(
            TestOptions(folder.File("history.sqlite3")), [this] { return nowMs; },
            [this] { return nowMs - kStartMs + 86'417; });
        ASSERT_TRUE(store);
    }

    TempFolder folder;
    std::int64_t nowMs = kStartMs;
    std::unique_ptr<HistoryStore> store;
    RecordingListener heard;
    TableAlarmSource alarms;
};

TEST_F(MonitorCoreTest, ReadingsReachTheSessionAndTheStoreAsGiven)
{
    MonitorCore core;
    core.SetStore(store.get());
    core.Reading(kCellar, TimedReading{kStartMs, Report(23, 47, true)});
    core.Reading(kAttic, TimedReading{kStartMs + 1010, Report(19, 63, false)});
    core.Flush();

    const std::vector<StoredReading> rows = store->Readings({}, kStartMs - 1, kStartMs + 2000);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Sensor, kCellar);
    EXPECT_EQ(rows[0].TimeMs, kStartMs);
    EXPECT_EQ(rows[0].Report, Report(23, 47, true));
    EXPECT_EQ(rows[1].Sensor, kAttic);
    EXPECT_EQ(rows[1].TimeMs, kStartMs + 1010);
    EXPECT_EQ(rows[1].Report, Report(19, 63, false));

    const ReadingHistory& session = core.Session();
    ASSERT_EQ(session.Size(), 2u);
    EXPECT_EQ(session.Back().TimeMs, kStartMs + 1010);
    EXPECT_EQ(session.Back().Report, Report(19, 63, false));
    EXPECT_EQ(session.SensorName(session.Back().Sensor), kAttic);
    EXPECT_EQ(session.SensorName(session.Front().Sensor), kCellar);
    EXPECT_EQ(core.LastSensor(), kAttic);
    ASSERT_NE(core.Sensor(kCellar), nullptr);
    EXPECT_EQ(core.Sensor(kCellar)->Latest()->Report, Report(23, 47, true));
}

TEST_F(MonitorCoreTest, AlarmsAreKeptAndHeardOnce)
{
    alarms.Table[kCellar] = TempAbove(30, 5);
    MonitorCore core;
    core.SetAlarmSettingsSource(&alarms);
    core.AddListener(&heard);
    core.SetStore(store.get());
    for (int s = 0; s <= 5; ++s)
        core.Reading(kCellar, TimedReading{kStartMs + s * 1000, Report(31, 47)});
    EXPECT_TRUE(core.AnyAlarmStanding());
    core.Reading(kCellar, TimedReading{kStartMs + 6000, Report(29, 47)});
    EXPECT_FALSE(core.AnyAlarmStanding());
    // The other sensor has none set: asked once, at its first sight.
    core.Reading(kAttic, TimedReading{kStartMs + 6500, Report(35, 40)});
    core.Reading(kAttic, TimedReading{kStartMs + 7500, Report(35, 40)});
    EXPECT_EQ(alarms.Asked, (std::vector<std::string>{kCellar, kAttic}));

    EXPECT_EQ(heard.Heard,
        (std::vector<std::string>{"store 0 ", "held " + kCellar, "alarms " + kCellar + ": temperature_above+@5000=31",
            "alarms " + kCellar + ": temperature_above-@6000=29", "held " + kAttic}));
    core.Flush();
    const std::vector<StoredAlarm> kept = store->Alarms({}, kStartMs, kStartMs + 10'000);
    EXPECT_EQ(kept,
        (std::vector<StoredAlarm>{{kCellar, kStartMs + 5000, "temperature_above", true, 31.0},
            {kCellar, kStartMs + 6000, "temperature_above", false, 29.0}}));

    // The user's change is in force at once: off, nothing stands to clear.
    core.SetAlarms(kCellar, AlarmSettings{}, kStartMs + 8000);
    EXPECT_FALSE(core.AlarmSettingsOf(kCellar).TempAboveOn);
    EXPECT_EQ(heard.Heard.size(), 5u);
}

TEST_F(MonitorCoreTest, ATickRaisesTheLostSensor)
{
    AlarmSettings lost;
    lost.LostOn = true;
    lost.LostAfterS = 30;
    alarms.Table[kCellar] = lost;
    MonitorCore core;
    core.SetAlarmSettingsSource(&alarms);
    core.AddListener(&heard);
    core.Reading(kCellar, TimedReading{kStartMs, Report(22, 50)});
    core.Tick(kStartMs + 29'000);
    core.Tick(kStartMs + 31'000);
    EXPECT_TRUE(core.AnyAlarmStanding());
    EXPECT_EQ(
        heard.Heard, (std::vector<std::string>{"held " + kCellar, "alarms " + kCellar + ": sensor_lost+@31000=31"}));
}

// A sensor held and lost: each heard once, the session's gap where it was not read.
TEST_F(MonitorCoreTest, HeldAndLostAreHeardOnEachChange)
{
    MonitorCore core;
    core.AddListener(&heard);
    EXPECT_FALSE(core.Held(kCellar));
    core.NotRead(kCellar, kStartMs); // never seen: nothing to lose
    core.Reading(kCellar, TimedReading{kStartMs + 1000, Report(22, 50)});
    core.Reading(kCellar, TimedReading{kStartMs + 2000, Report(22, 51)});
    EXPECT_TRUE(core.Held(kCellar));
    core.NotRead(kCellar, kStartMs + 3000);
    core.NotRead(kCellar, kStartMs + 4000);
    EXPECT_FALSE(core.Held(kCellar));
    core.Reading(kCellar, TimedReading{kStartMs + 5000, Report(23, 52)});
    EXPECT_EQ(heard.Heard, (std::vector<std::string>{"held " + kCellar, "lost " + kCellar, "held " + kCellar}));

    // Gap, reading, reading, gap (two in a row kept as one), reading.
    const ReadingHistory& session = core.Session();
    ASSERT_EQ(session.Size(), 5u);
    std::vector<bool> readings;
    for (const HistorySample& sample : session.Between(kStartMs, kStartMs + 5000))
        readings.push_back(sample.HasReading());
    EXPECT_EQ(readings, (std::vector<bool>{false, true, true, false, true}));

    // A listener gone hears nothing more.
    core.RemoveListener(&heard);
    core.NotRead(kCellar, kStartMs + 6000);
    EXPECT_EQ(heard.Heard.size(), 3u);
}

// Two sensors read side by side, one unplugged: the other's line runs on unbroken.
TEST_F(MonitorCoreTest, ASensorNotReadLeavesTheOthersLineWhole)
{
    MonitorCore core;
    core.AddListener(&heard);
    for (int s = 0; s < 4; ++s) {
        const std::int64_t t = kStartMs + s * kMsPerSecond;
        if (s < 2)
            core.Reading(kCellar, TimedReading{t, Report(22, 50)});
        else
            core.NotRead(kCellar, t);
        core.Reading(kAttic, TimedReading{t + 400, Report(19, 63 + s)});
    }
    EXPECT_EQ(heard.Heard, (std::vector<std::string>{"held " + kCellar, "held " + kAttic, "lost " + kCellar}));
    const ReadingHistory& session = core.Session();
    ASSERT_EQ(session.Size(), 6u);
    for (const HistorySample& sample : session.Between(kStartMs, kStartMs + 4 * kMsPerSecond))
        EXPECT_TRUE(sample.HasReading()) << sample.TimeMs - kStartMs;
    EXPECT_EQ(
        HistoryParts(session, kStartMs, kStartMs + 4 * kMsPerSecond).Decimate(400, HistoryChannel::Humidity).size(),
        1u);
}

// The exporter's core: no session, no alarms; the store still gets every reading.
TEST_F(MonitorCoreTest, WithoutSessionAndAlarmsOnlyTheStoreAndTheSensorsFollow)
{
    alarms.Table[kCellar] = TempAbove(30, 0);
    MonitorCoreOptions options;
    options.KeepSession = false;
    options.Alarms = false;
    MonitorCore core(options);
    core.SetAlarmSettingsSource(&alarms);
    core.AddListener(&heard);
    core.SetStore(store.get());
    core.SetAlarms(kCellar, TempAbove(30, 0), kStartMs);
    for (int s = 0; s < 3; ++s)
        core.Reading(kCellar, TimedReading{kStartMs + s * 1000, Report(40, 47)});
    core.NotRead(kCellar, kStartMs + 3000);
    core.Tick(kStartMs + kMsPerMinute);
    core.Flush();
    EXPECT_TRUE(core.Session().Empty());
    EXPECT_TRUE(alarms.Asked.empty());
    EXPECT_FALSE(core.AnyAlarmStanding());
    EXPECT_EQ(heard.Heard, (std::vector<std::string>{"store 0 ", "held " + kCellar, "lost " + kCellar}));
    EXPECT_EQ(store->Readings(kCellar, kStartMs, kStartMs + 3000).size(), 3u);
    EXPECT_TRUE(store->Alarms({}, kStartMs, kStartMs + kMsPerMinute).empty());
}

// The store's status is heard as it is given and when it moves, not every tick.
TEST_F(MonitorCoreTest, TheStoresStatusIsHeardWhenItMoves)
{
    CountingStore faulty;
    MonitorCore core;
    core.AddListener(&heard);
    core.Tick(kStartMs); // no store: nothing to hear
    core.SetStore(&faulty);
    core.Tick(kStartMs + 1000);
    faulty.Now.Now = StoreStatus::State::DiskFull;
    faulty.Now.Reason = "История не сохраняется: диск заполнен";
    core.Tick(kStartMs + 2000);
    core.Tick(kStartMs + 3000);
    faulty.Now.Notice = "отложен как history.sqlite3.corrupt";
    core.Tick(kStartMs + 4000);
    core.Tick(kStartMs + 5000);
    EXPECT_EQ(
        heard.Heard, (std::vector<std::string>{"store 0 ", "store 2 ", "store 2 отложен как history.sqlite3.corrupt"}));
}
} // namespace
