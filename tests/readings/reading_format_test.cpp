#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probe_options.h"
#include "reading_format.h"
#include "watch_printer.h"

namespace {

SensorReading Reading()
{
    SensorReading reading;
    reading.Report = StatusReport{.Hum = 45,
        .Temp = 23,
        .Toffs = -2,
        .Ton = 10,
        .Toff = 50,
        .Hon = 10,
        .Hoff = 90,
        .ActLevel = true,
        .LevelOut = false,
        .DispTime = 5};
    reading.UnixSeconds = 1'765'790'121.123456; // 2025-12-15T09:15:21.123Z
    return reading;
}

struct TimeCase {
    double Seconds;
    const char* Text;
};

class IsoTimeTest : public testing::TestWithParam<TimeCase> { };

TEST_P(IsoTimeTest, IsUtcWithMilliseconds)
{
    EXPECT_EQ(IsoTimeUtc(GetParam().Seconds), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, IsoTimeTest,
    testing::Values(TimeCase{0.0, "1970-01-01T00:00:00.000Z"},
        TimeCase{1'765'790'121.123456, "2025-12-15T09:15:21.123Z"},
        TimeCase{951'782'399.9999, "2000-02-28T23:59:59.999Z"}, TimeCase{-5.0, "1970-01-01T00:00:00.000Z"},
        TimeCase{1e300, "1970-01-01T00:00:00.000Z"}));

struct LineCase {
    const char* Sensor;
    const char* Csv;
    const char* Json;
};

class ReadingLineTest : public testing::TestWithParam<LineCase> { };

TEST_P(ReadingLineTest, CsvQuotesAsRfc4180AndJsonEscapes)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(CsvLine(c.Sensor, Reading()),
        std::string("2025-12-15T09:15:21.123Z,") + c.Csv + ",23,45,0,-2,5,10,50,10,90,1\n");
    EXPECT_EQ(JsonLine(c.Sensor, Reading()),
        std::string("{\"time_utc\":\"2025-12-15T09:15:21.123Z\",\"sensor\":") + c.Json +
            ",\"temperature_c\":23,\"humidity_pct\":45,\"level_out\":0,\"toffs_c\":-2,\"disptime_s\":5,"
            "\"ton_c\":10,\"toff_c\":50,\"hon_pct\":10,\"hoff_pct\":90,\"active_high\":1}\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingLineTest,
    testing::Values(LineCase{"usb-1-1.4", "usb-1-1.4", "\"usb-1-1.4\""},
        LineCase{"/dev/hidraw3 (0003:16C0:05DF.0007)", "/dev/hidraw3 (0003:16C0:05DF.0007)",
            "\"/dev/hidraw3 (0003:16C0:05DF.0007)\""},
        LineCase{"a,b", "\"a,b\"", "\"a,b\""}, LineCase{"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
        LineCase{"two\nlines", "\"two\nlines\"", "\"two\\u000alines\""},
        LineCase{"back\\slash", "back\\slash", "\"back\\\\slash\""}));

TEST(CsvHeaderTest, NamesTheSharedColumns)
{
    EXPECT_EQ(CsvHeader(),
        "time_utc,sensor,temperature_c,humidity_pct,level_out,toffs_c,disptime_s,ton_c,toff_c,"
        "hon_pct,hoff_pct,active_high\n");
}

SensorSnapshot Shot(const std::string& id, bool held, std::uint64_t readings, bool fresh = true)
{
    SensorSnapshot shot;
    shot.Id = id;
    shot.Held = held;
    shot.Readings = readings;
    if (held && fresh)
        shot.Last = Reading();
    return shot;
}

TEST(WatchPrinterTest, WritesEachNewReadingOnceAndNotesSensorsComingAndGoing)
{
    std::ostringstream out;
    std::ostringstream err;
    WatchPrinter printer(out, err, ReadingFormat::Csv);

    printer.Observe({});
    printer.Observe({Shot("usb-1-1", true, 1), Shot("usb-1-2", true, 1)});
    printer.Observe({Shot("usb-1-1", true, 1), Shot("usb-1-2", true, 2)}); // only the second is new
    printer.Observe({Shot("usb-1-1", false, 1), Shot("usb-1-2", true, 2)});
    printer.Observe({Shot("usb-1-1", true, 2), Shot("usb-1-2", true, 2, false)}); // stale: nothing written

    const std::string line = ",23,45,0,-2,5,10,50,10,90,1\n";
    const std::string time = "2025-12-15T09:15:21.123Z,";
    EXPECT_EQ(out.str(),
        CsvHeader() + time + "usb-1-1" + line + time + "usb-1-2" + line + time + "usb-1-2" + line + time + "usb-1-1" +
            line);
    EXPECT_EQ(err.str(),
        "sotra-probe: sensor usb-1-1 found\n"
        "sotra-probe: sensor usb-1-2 found\n"
        "sotra-probe: sensor usb-1-1 unplugged; its lines resume when it is back\n"
        "sotra-probe: sensor usb-1-1 is back\n");
}

TEST(WatchPrinterTest, JsonLinesHaveNoHeader)
{
    std::ostringstream out;
    std::ostringstream err;
    WatchPrinter printer(out, err, ReadingFormat::JsonLines);

    printer.Observe({Shot("usb-1-1", true, 1)});

    EXPECT_EQ(out.str(), JsonLine("usb-1-1", Reading()));
}

struct OptionCase {
    std::vector<std::string_view> Args;
    bool Watch;
    double Interval;
    ProbeOptions::WatchFormat Format;
    bool Simulate;
};

class WatchOptionsTest : public testing::TestWithParam<OptionCase> { };

TEST_P(WatchOptionsTest, Parses)
{
    const OptionCase& c = GetParam();
    ProbeOptions options;
    std::string error;
    ASSERT_TRUE(ParseProbeOptions(c.Args, options, error)) << error;
    EXPECT_EQ(options.Watch, c.Watch);
    EXPECT_DOUBLE_EQ(options.IntervalSeconds, c.Interval);
    EXPECT_EQ(options.Format, c.Format);
    EXPECT_EQ(options.Simulate, c.Simulate);
}

using F = ProbeOptions::WatchFormat;
INSTANTIATE_TEST_SUITE_P(Cases, WatchOptionsTest,
    testing::Values(OptionCase{{"--watch"}, true, 1.0, F::Csv, false},
        OptionCase{{"-w", "--interval", "5", "--format", "jsonl"}, true, 5.0, F::JsonLines, false},
        OptionCase{{"--watch", "--interval", "2.5", "--simulate"}, true, 2.5, F::Csv, true},
        OptionCase{{"--watch", "--format", "csv"}, true, 1.0, F::Csv, false},
        OptionCase{{"--read"}, false, 1.0, F::Csv, false}));

class WatchOptionsRefusedTest : public testing::TestWithParam<std::vector<std::string_view>> { };

TEST_P(WatchOptionsRefusedTest, SaysWhy)
{
    ProbeOptions options;
    std::string error;
    EXPECT_FALSE(ParseProbeOptions(GetParam(), options, error));
    EXPECT_FALSE(error.empty());
}

using Args = std::vector<std::string_view>;
INSTANTIATE_TEST_SUITE_P(Cases, WatchOptionsRefusedTest,
    testing::Values(Args{"--watch", "--interval"}, Args{"--watch", "--interval", "0"},
        Args{"--watch", "--interval", "-1"}, Args{"--watch", "--interval", "1e3"},
        Args{"--watch", "--interval", "86401"}, Args{"--watch", "--format", "xml"}, Args{"--interval", "5"},
        Args{"--simulate"}, Args{"--watch", "--read"}, Args{"--watch", "--bogus"}));

} // namespace
