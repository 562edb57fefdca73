// The fleet's snapshots into the monitor core: each reading once, at the time
// it came; a sensor let go as not read; the exporter's log of what it hears.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fleet_feed.h"
#include "log_capture.h"
#include "monitor_core.h"
#include "monitor_listener.h"
#include "monitor_log.h"
#include "store_fixture.h"

namespace {
// Sensor ids below are USB-style paths, used only as distinct keys.
constexpr std::int64_t kNowMs = 1'773'480'367'250; // away from zero and from a second's start
const std::string kCellar = "usb-3-1.4:1.0";
const std::string kAttic = "usb-1-2:1.0";

StatusReport Report(int temp, int hum)
{
    return MakeReport(temp, hum, true);
}

// A temp of zero or less leaves Last unset, modelling a sensor with no reading yet; humidity is 40
// plus temp, so 22 gives 62.
SensorSnapshot Snapshot(const std::string& id, bool held, std::uint64_t readings, int temp, std::int64_t timeMs)
{
    SensorSnapshot s;
    s.Id = id;
    s.Serial = "SN-" + id;
    s.Held = held;
    s.Readings = readings;
    if (temp > 0)
        s.Last = TimedReading{timeMs, Report(temp, 40 + temp)};
    s.LastTimeMs = timeMs;
    return s;
}

// Records held and lost notices in the order the core sends them.
class Changes : public MonitorListener {
public:
    std::vector<std::string> Heard;
    void OnSensorHeld(const std::string& sensor) override { Heard.push_back("held " + sensor); }
    void OnSensorLost(const std::string& sensor) override { Heard.push_back("lost " + sensor); }
};
} // namespace

TEST(FleetFeedTest, EachReadingOnceAtItsTimeAndALostSensorNotRead)
{
    MonitorCore core;
    Changes heard;
    core.AddListener(&heard);
    std::int64_t now = kNowMs;
    FleetFeed feed(core, [&now] { return now; });
    const std::int64_t t0 = kNowMs;
    // Four polls of 100 ms: the same reading seen twice is handed on once.
    feed.Feed({Snapshot(kCellar, true, 1, 21, t0), Snapshot(kAttic, true, 0, 0, 0)});
    now = kNowMs + 100;
    feed.Feed({Snapshot(kCellar, true, 1, 21, t0), Snapshot(kAttic, true, 1, 17, t0 + 50)});
    now = kNowMs + 1100;
    feed.Feed({Snapshot(kCellar, true, 2, 22, t0 + 1003), Snapshot(kAttic, true, 1, 17, t0 + 50)});
    now = kNowMs + 2100;
    // The cellar is no longer held here, so the feed records a sample at the current time, kNowMs
    // + 2100, that has no reading.
    feed.Feed({Snapshot(kCellar, false, 2, 0, t0 + 1003), Snapshot(kAttic, true, 1, 17, t0 + 50)});

    const ReadingHistory& session = core.Session();
    std::vector<std::int64_t> times;
    std::vector<int> temps;
    for (const HistorySample& sample : session.Between(kNowMs - 1, kNowMs + 3000)) {
        times.push_back(sample.TimeMs - kNowMs);
        temps.push_back(sample.HasReading() ? sample.Report.Temp : -1);
    }
    // The 0, 50 and 1003 entries come from the readings' own times, not the polls', and each
    // appears once even though it was fed several times.
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 50, 1003, 2100}));
    EXPECT_EQ(temps, (std::vector<int>{21, 17, 22, -1}));
    EXPECT_EQ(session.Between(kNowMs + 1003, kNowMs + 1003).begin()->Report, Report(22, 62));
    EXPECT_FALSE(core.Held(kCellar));
    EXPECT_TRUE(core.Held(kAttic));
    EXPECT_EQ(heard.Heard, (std::vector<std::string>{"held " + kCellar, "held " + kAttic, "lost " + kCellar}));
}

TEST(MonitorLogTest, AlarmsAndTheStoresTroubleAreLogged)
{
    LogCapture log;
    MonitorLog face;
    // A raised alarm is logged at error level and a cleared one at info, each with its value and
    // limit.
    face.OnAlarms(kCellar,
        {AlarmEvent{AlarmKind::TempAbove, true, kNowMs, 31, 30, AlarmUnit::Celsius},
            AlarmEvent{AlarmKind::SensorLost, false, kNowMs + 4000, 36, 30, AlarmUnit::Seconds}});
    StoreStatus status;
    // A default status logs nothing, so only three lines are expected.
    face.OnStoreStatus(status); // keeping: nothing to say
    status.Now = StoreStatus::State::DiskFull;
    status.Reason = "История не сохраняется: диск заполнен";
    face.OnStoreStatus(status);
    EXPECT_EQ(log.Texts(LogSource::App),
        (std::vector<std::string>{kCellar + ": alarm temperature_above raised at 31 (limit 30)",
            kCellar + ": alarm sensor_lost cleared at 36 (limit 30)",
            "history: История не сохраняется: диск заполнен"}));
    EXPECT_EQ(log.Lines()[0].Level, kLogError);
    EXPECT_EQ(log.Lines()[1].Level, kLogInfo);
}
