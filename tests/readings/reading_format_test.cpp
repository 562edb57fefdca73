/*
 * Tests how a reading becomes text and how the probe's watch mode writes it out. IsoTimeUtcMs,
 * CsvLine, JsonLine, AppendFixed and AppendNumber turn a fixed reading into UTC times, CSV fields
 * and JSON fields. These must not change under another time zone or a comma locale. WatchPrinter
 * is fed successive sets of SensorSnapshot through Observe, and its output is checked line by
 * line. Notices go to a separate stream, and FailingOutput drives its behaviour when a write
 * fails, is interrupted, or the log is emptied. ParseProbeOptions and the ReadingFields table are
 * checked alongside.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probe_options.h"
#include "reading_fields.h"
#include "reading_format.h"
#include "watch_printer.h"

namespace {

// Every field holds a different value, so a column written from the wrong member shows up in any
// expected line.
TimedReading Reading()
{
    TimedReading reading;
    reading.Report = StatusReport{.Hum = 45,
        .Temp = 23,
        .Toffs = -2,
        .Ton = 11,
        .Toff = 8,
        .Hon = 61,
        .Hoff = 52,
        .ActLevel = true,
        .LevelOut = false,
        .DispTime = 5};
    reading.TimeMs = 1'765'790'121'123; // 2025-12-15T09:15:21.123Z
    return reading;
}

struct TimeCase {
    const char* Name;
    std::int64_t Ms;
    const char* Text;
};

// Readable test names from a case's Name, for ctest and --gtest_filter.
template <typename Case> std::string NameOf(const testing::TestParamInfo<Case>& info)
{
    return info.param.Name;
}

class IsoTimeTest : public testing::TestWithParam<TimeCase> { };

TEST_P(IsoTimeTest, IsUtcWithMilliseconds)
{
    EXPECT_EQ(IsoTimeUtcMs(GetParam().Ms), GetParam().Text);
}

// Any time before the epoch, or past the last millisecond of year 9999, gives the epoch text
// instead of a wrapped or clamped date. The last millisecond of year 9999 is still written in
// full.
INSTANTIATE_TEST_SUITE_P(Cases, IsoTimeTest,
    testing::Values(TimeCase{"Epoch", 0, "1970-01-01T00:00:00.000Z"},
        TimeCase{"Milliseconds", 1'765'790'121'123, "2025-12-15T09:15:21.123Z"},
        TimeCase{"LastMillisecondOfADay", 951'782'399'999, "2000-02-28T23:59:59.999Z"},
        TimeCase{"BeforeTheEpoch", -5'000, "1970-01-01T00:00:00.000Z"},
        TimeCase{"PastYear9999", 253'402'300'800'000, "1970-01-01T00:00:00.000Z"},
        TimeCase{"LastMillisecondOfYear9999", 253'402'300'799'999, "9999-12-31T23:59:59.999Z"},
        TimeCase{"FarPastYear9999", INT64_MAX, "1970-01-01T00:00:00.000Z"}),
    NameOf<TimeCase>);

struct LineCase {
    const char* Name;
    const char* Sensor;
    const char* Csv;
    const char* Json;
};

class ReadingLineTest : public testing::TestWithParam<LineCase> { };

TEST_P(ReadingLineTest, CsvQuotesAsRfc4180AndJsonEscapes)
{
    const LineCase& c = GetParam();
    // After the sensor come the report's fields in CsvHeader's order: temperature, humidity,
    // level_out, toffs, disptime, ton, toff, hon, hoff, active_high.
    EXPECT_EQ(CsvLine(c.Sensor, Reading()),
        std::string("2025-12-15T09:15:21.123Z,") + c.Csv + ",23,45,0,-2,5,11,8,61,52,1\n");
    EXPECT_EQ(JsonLine(c.Sensor, Reading()),
        std::string("{\"time_utc\":\"2025-12-15T09:15:21.123Z\",\"sensor\":") + c.Json +
            ",\"temperature_c\":23,\"humidity_pct\":45,\"level_out\":0,\"toffs_c\":-2,\"disptime_s\":5,"
            "\"ton_c\":11,\"toff_c\":8,\"hon_pct\":61,\"hoff_pct\":52,\"active_high\":1}\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingLineTest,
    testing::Values(LineCase{"PortId", "usb-1-1.4", "usb-1-1.4", "\"usb-1-1.4\""},
        LineCase{"PathWithSpaces", "/dev/hidraw3 (0003:16C0:05DF.0007)", "/dev/hidraw3 (0003:16C0:05DF.0007)",
            "\"/dev/hidraw3 (0003:16C0:05DF.0007)\""},
        LineCase{"Comma", "a,b", "\"a,b\"", "\"a,b\""},
        LineCase{"Quotes", "say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
        LineCase{"LineBreak", "two\nlines", "\"two\nlines\"", "\"two\\u000alines\""},
        LineCase{"Backslash", "back\\slash", "back\\slash", "\"back\\\\slash\""}),
    NameOf<LineCase>);

TEST(CsvHeaderTest, NamesTheSharedColumns)
{
    EXPECT_EQ(CsvHeader(),
        "time_utc,sensor,temperature_c,humidity_pct,level_out,toffs_c,disptime_s,ton_c,toff_c,"
        "hon_pct,hoff_pct,active_high\n");
}

// Last is set only for a held, fresh snapshot. A stale one keeps its Readings count but has no
// reading to write.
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
    // A line is written when a sensor's Readings count rises. usb-1-1 stays at 1, so only
    // usb-1-2's second reading goes out.
    printer.Observe({Shot("usb-1-1", true, 1), Shot("usb-1-2", true, 2)}); // only the second is new
    // usb-1-1 is no longer held, which gives the unplugged notice and no line.
    printer.Observe({Shot("usb-1-1", false, 1), Shot("usb-1-2", true, 2)});
    printer.Observe({Shot("usb-1-1", true, 2), Shot("usb-1-2", true, 2, false)}); // stale: nothing written

    const std::string line = ",23,45,0,-2,5,11,8,61,52,1\n";
    const std::string time = "2025-12-15T09:15:21.123Z,";
    EXPECT_EQ(out.str(),
        CsvHeader() + time + "usb-1-1" + line + time + "usb-1-2" + line + time + "usb-1-2" + line + time + "usb-1-1" +
            line);
    // Each sensor gets "found" at its first sighting. Only usb-1-1 gets the unplugged and back
    // notices, because usb-1-2 stays held throughout.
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

    // The whole output is the one JSON line, with nothing written before it.
    EXPECT_EQ(out.str(), JsonLine("usb-1-1", Reading()));
}

struct OptionCase {
    std::vector<std::string_view> Args;
    bool Watch;
    double Interval;
    ProbeOptions::WatchFormat Format;
    bool Simulate;
};

// "watch_interval_2point5_simulate" from {"--watch", "--interval", "2.5", "--simulate"}.
std::string ArgsName(const std::vector<std::string_view>& args)
{
    // Builds a test name from letters, digits and underscores only. For example, "--interval"
    // gives "interval", "2.5" gives "2point5" and "-w" gives "w". "-1" keeps its dash because its
    // second character is not a letter, so it becomes "minus1".
    std::string name;
    for (std::string_view arg : args) {
        if (!name.empty())
            name += '_';
        if (arg.starts_with("--"))
            arg.remove_prefix(2);
        else if (arg.size() > 1 && arg[0] == '-' && std::isalpha(static_cast<unsigned char>(arg[1])))
            arg.remove_prefix(1);
        for (const char c : arg) {
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
            else
                name += c == '-' ? "minus" : (c == '.' ? "point" : "_");
        }
    }
    return name;
}

class WatchOptionsTest : public testing::TestWithParam<OptionCase> { };

TEST_P(WatchOptionsTest, Parses)
{
    const OptionCase& c = GetParam();
    ProbeOptions options;
    std::string error;
    // On a refusal, the parser's error text is shown with the failure.
    ASSERT_TRUE(ParseProbeOptions(c.Args, options, error)) << error;
    EXPECT_EQ(options.Watch, c.Watch);
    EXPECT_DOUBLE_EQ(options.IntervalSeconds, c.Interval);
    EXPECT_EQ(options.Format, c.Format);
    EXPECT_EQ(options.Simulate, c.Simulate);
}

using F = ProbeOptions::WatchFormat;
// Options left out keep their defaults: an interval of 1.0, CSV, and no simulation. "--read" alone
// leaves Watch false.
INSTANTIATE_TEST_SUITE_P(Cases, WatchOptionsTest,
    testing::Values(OptionCase{{"--watch"}, true, 1.0, F::Csv, false},
        OptionCase{{"-w", "--interval", "5", "--format", "jsonl"}, true, 5.0, F::JsonLines, false},
        OptionCase{{"--watch", "--interval", "2.5", "--simulate"}, true, 2.5, F::Csv, true},
        OptionCase{{"--watch", "--format", "csv"}, true, 1.0, F::Csv, false},
        OptionCase{{"--read"}, false, 1.0, F::Csv, false}),
    [](const testing::TestParamInfo<OptionCase>& param) { return ArgsName(param.param.Args); });

class WatchOptionsRefusedTest : public testing::TestWithParam<std::vector<std::string_view>> { };

TEST_P(WatchOptionsRefusedTest, SaysWhy)
{
    ProbeOptions options;
    std::string error;
    EXPECT_FALSE(ParseProbeOptions(GetParam(), options, error));
    EXPECT_FALSE(error.empty());
}

using Args = std::vector<std::string_view>;
// Refused cases: an interval with no value, zero, a negative, an exponent form, or above 86400
// seconds; an unknown format; an interval or --simulate without --watch; --watch together with
// --read; and an unknown flag.
INSTANTIATE_TEST_SUITE_P(Cases, WatchOptionsRefusedTest,
    testing::Values(Args{"--watch", "--interval"}, Args{"--watch", "--interval", "0"},
        Args{"--watch", "--interval", "-1"}, Args{"--watch", "--interval", "1e3"},
        Args{"--watch", "--interval", "86401"}, Args{"--watch", "--format", "xml"}, Args{"--interval", "5"},
        Args{"--simulate"}, Args{"--watch", "--read"}, Args{"--watch", "--bogus"}),
    [](const testing::TestParamInfo<Args>& param) { return ArgsName(param.param); });

// Runs a test body in another zone and locale, then puts the C library's back.
class ElsewhereTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        savedZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
        // Passing nullptr only queries the locale. The result is copied into a string because a
        // later setlocale call may overwrite the text the pointer refers to.
        savedLocale_ = std::setlocale(LC_ALL, nullptr);
        ::setenv("TZ", "Europe/Moscow", 1);
        ::tzset();
    }
    // TearDown also runs after a failed or skipped body, so the zone and locale never carry over
    // into later tests.
    void TearDown() override
    {
        if (savedZone_)
            ::setenv("TZ", savedZone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        std::setlocale(LC_ALL, savedLocale_.c_str());
    }
    // A locale whose decimal separator is a comma, as a user's may be.
    bool UseCommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8"}) {
            // The first of these locales that the system has is used. If none is installed, the
            // caller skips the test.
            if (std::setlocale(LC_ALL, name))
                return true;
        }
        return false;
    }

private:
    std::optional<std::string> savedZone_;
    std::string savedLocale_;
};

TEST_F(ElsewhereTest, TimesAreUtcInAnyZone)
{
    EXPECT_EQ(IsoTimeUtcMs(1'765'790'121'123), "2025-12-15T09:15:21.123Z");
    // The 007 case shows that milliseconds are zero-padded to three digits.
    EXPECT_EQ(IsoTimeUtcMs(1'765'790'121'007), "2025-12-15T09:15:21.007Z");
    EXPECT_EQ(CsvLine("usb-1-1.4", Reading()), "2025-12-15T09:15:21.123Z,usb-1-1.4,23,45,0,-2,5,11,8,61,52,1\n");
}

TEST_F(ElsewhereTest, NumbersIgnoreACommaLocale)
{
    if (!UseCommaLocale())
        GTEST_SKIP() << "no de_DE.UTF-8 or ru_RU.UTF-8 locale on this machine";
    struct Case {
        double Value;
        const char* Text;
    };
    // The separator stays a dot under the comma locale. 0.0005 rounds up to 0.001, and 1e15 is
    // written out in full without an exponent.
    for (const Case& c : {Case{1'765'790'121.5, "1765790121.500"}, Case{0.0005, "0.001"}, Case{-2.25, "-2.250"},
             Case{1e15, "1000000000000000.000"}}) {
        std::string text;
        AppendFixed(text, c.Value, 3);
        EXPECT_EQ(text, c.Text);
    }
    std::string whole;
    AppendNumber(whole, 1234567);
    AppendNumber(whole, -42LL);
    // The largest unsigned 64-bit value is appended whole, with no sign or separators.
    AppendNumber(whole, 18'446'744'073'709'551'615ULL);
    EXPECT_EQ(whole, "1234567-4218446744073709551615");
    EXPECT_EQ(CsvLine("usb-1-1.4", Reading()), "2025-12-15T09:15:21.123Z,usb-1-1.4,23,45,0,-2,5,11,8,61,52,1\n");
}

TEST(ReadingFieldsTest, OneTableNamesEveryColumnAndFamilyOnce)
{
    std::vector<std::string> seen;
    for (const ReadingField& field : ReadingFields()) {
        for (const char* name : {field.Column, field.Metric}) {
            // Column and metric names share one list, so a name used once as a column and again as
            // a metric also fails.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << name;
            seen.emplace_back(name);
        }
        EXPECT_TRUE(std::string_view(field.Metric).starts_with("sotra_")) << field.Metric;
    }
    // Each field reads its own member of the report: every value differs.
    std::vector<int> values;
    for (const ReadingField& field : ReadingFields())
        values.push_back(field.Value(Reading().Report));
    EXPECT_EQ(values, (std::vector<int>{23, 45, 0, -2, 5, 11, 8, 61, 52, 1}));
}

// An output that fails as a system would, from a given write on.
class FailingOutput final : public WatchOutput {
public:
    // okWrites sets how many writes succeed. A negative value makes Start itself fail. wantsHeader
    // tells the printer whether Start found an output that needs a header.
    FailingOutput(int okWrites, std::errc error, bool wantsHeader = true)
        : okWrites_(okWrites), error_(std::make_error_code(error)), wantsHeader_(wantsHeader)
    { }
    std::error_code Start(bool& wantsHeader) override
    {
        wantsHeader = wantsHeader_;
        return okWrites_ < 0 ? error_ : std::error_code();
    }
    // True only when the number of writes tried equals emptiedBefore. The default of -1 never
    // matches.
    bool Emptied() override { return attempts == emptiedBefore; }
    std::error_code Write(std::string_view text) override
    {
        ++attempts;
        // The count falls on each try, including failed ones. With 2, the first two writes succeed
        // and the third and every later one fail.
        if (okWrites_-- <= 0)
            return error_;
        written += text;
        writes.emplace_back(text);
        return {};
    }
    std::string written;
    std::vector<std::string> writes; // each write whole
    int attempts = 0;
    int emptiedBefore = -1; // Emptied() is true before this many writes were tried

private:
    int okWrites_;
    std::error_code error_;
    bool wantsHeader_;
};

TEST(WatchPrinterTest, AFailedWriteIsSaidOnceWithItsReasonAndEndsTheLines)
{
    struct Case {
        const char* Name;
        int OkWrites; // -1: the output cannot even start
        std::errc Error;
        std::size_t Lines; // lines that got through
    };
    // At 0, the header write fails and nothing gets through. At 2, the header and one reading line
    // get through, which makes two line breaks. At -1, Start fails before any write.
    for (const Case& c : {Case{"a full disk at the header", 0, std::errc::no_space_on_device, 0},
             Case{"a reader gone after two lines", 2, std::errc::broken_pipe, 2},
             Case{"stdout closed", -1, std::errc::bad_file_descriptor, 0}}) {
        SCOPED_TRACE(c.Name);
        FailingOutput out(c.OkWrites, c.Error);
        std::ostringstream err;
        WatchPrinter printer(out, err, ReadingFormat::Csv);
        bool ok = printer.Observe({});
        for (std::uint64_t n = 1; n <= 4; ++n)
            ok = printer.Observe({Shot("usb-1-1", true, n)}) && ok;
        EXPECT_FALSE(ok);
        EXPECT_TRUE(printer.Failed());
        EXPECT_EQ(std::count(out.written.begin(), out.written.end(), '\n'), static_cast<long>(c.Lines));
        // The failing write is tried once and no write follows it. When Start fails, no write is
        // tried at all.
        EXPECT_EQ(out.attempts, c.OkWrites < 0 ? 0 : c.OkWrites + 1); // nothing tried after the failure
        // The system's text for it in this locale, as the program says it.
        const std::string said =
            "sotra-probe: cannot write the readings: " + std::make_error_code(c.Error).message() + "\n";
        EXPECT_NE(err.str().find(said), std::string::npos) << err.str();
        // find and rfind agreeing shows that the message appears exactly once.
        EXPECT_EQ(err.str().find(said), err.str().rfind(said)) << "said more than once";
    }
}

// SIGTERM while a line waits on a full pipe: the line is given up, and that
// is no failure to report.
TEST(WatchPrinterTest, AStopAskedWhileALineWaitsIsNoFailure)
{
    // The third write reports an interrupted error: the header and the first line go out, then the
    // next write is given up.
    FailingOutput out(2, std::errc::interrupted);
    std::ostringstream err;
    WatchPrinter printer(out, err, ReadingFormat::Csv);
    EXPECT_TRUE(printer.Observe({Shot("usb-1-1", true, 1)}));
    // usb-1-1's line is the write given up, and usb-1-2's line in the same call is never tried.
    EXPECT_FALSE(printer.Observe({Shot("usb-1-1", true, 2), Shot("usb-1-2", true, 1)}));
    EXPECT_FALSE(printer.Observe({Shot("usb-1-1", true, 3)}));
    // An interrupted write leaves Failed false and writes no error message, yet Observe keeps
    // returning false.
    EXPECT_FALSE(printer.Failed());
    EXPECT_EQ(out.attempts, 3); // the header, a line, the one given up; nothing after it
    EXPECT_EQ(err.str().find("cannot write"), std::string::npos) << err.str();
}

// A log emptied under the program (logrotate's copytruncate) gets its header
// again, in front of the next line and in the same write; JSON Lines have
// none.
TEST(WatchPrinterTest, AnEmptiedLogGetsItsHeaderAgainInTheSameWrite)
{
    for (const ReadingFormat format : {ReadingFormat::Csv, ReadingFormat::JsonLines}) {
        const bool csv = format == ReadingFormat::Csv;
        // With wantsHeader false the printer starts without a header. With emptiedBefore at 1,
        // Emptied turns true just before the second write.
        FailingOutput out(100, std::errc::io_error, false);
        out.emptiedBefore = 1;
        std::ostringstream err;
        WatchPrinter printer(out, err, format);
        EXPECT_TRUE(printer.Observe({Shot("usb-1-1", true, 1)}));
        EXPECT_TRUE(printer.Observe({Shot("usb-1-1", true, 2)}));
        EXPECT_TRUE(printer.Observe({Shot("usb-1-1", true, 3)}));
        const std::string line = csv ? CsvLine("usb-1-1", Reading()) : JsonLine("usb-1-1", Reading());
        // The second write carries the CSV header and its line together in one piece. For JSON
        // Lines, the header text is empty.
        EXPECT_EQ(out.writes, (std::vector<std::string>{line, (csv ? CsvHeader() : "") + line, line}));
    }
}

TEST(WatchPrinterTest, AnOutputThatHoldsLinesAlreadyGetsNoSecondHeader)
{
    FailingOutput out(100, std::errc::io_error, false);
    std::ostringstream err;
    WatchPrinter printer(out, err, ReadingFormat::Csv);
    // Start reported that the output already holds lines, so the only thing written is the line.
    EXPECT_TRUE(printer.Observe({Shot("usb-1-1", true, 1)}));
    EXPECT_EQ(out.written, CsvLine("usb-1-1", Reading()));
    EXPECT_EQ(err.str(), "sotra-probe: sensor usb-1-1 found\n");
}

} // namespace
