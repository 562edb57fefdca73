// The kept minutes' CSV and the LEVEL output's -level.csv: the bytes they
// write, a point for the decimal sign whatever the C locale says.
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level_csv.h"
#include "minute_csv.h"
#include "time_units.h"

namespace {
// 2025-12-15T09:15:00Z, a minute's start.
constexpr std::int64_t kMinuteStartMs = 1'765'790'100'000;

// A comma for decimals in C's own locale, put back after the test.
class CommaLocale {
public:
    CommaLocale() { std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
};

TEST(MinuteCsv, RowsOfTheMinutesStartingInTheRange)
{
    const CommaLocale comma;
    const std::vector<StoredMinute> minutes = {
        {kMinuteStartMs - kMsPerMinute, 60, 20, 21, 20.5, 40, 41, 40.5, 0.5, "usb-1-1.4"},
        {kMinuteStartMs, 59, 21, 23, 22.0, 44, 47, 45.3333333, 0.25, "usb-1-1.4"},
        {kMinuteStartMs + kMsPerMinute, 3, 18, 19, 18.6667, 51, 52, 51.5, 1.0, "odd,\"id\""},
    };
    EXPECT_EQ(MinutesCsv(minutes, kMinuteStartMs, kMinuteStartMs + kMsPerMinute),
        std::string(kMinuteCsvHeader) + "\n" + "2025-12-15T09:15:00.000Z,usb-1-1.4,59,21,22,23,44,45.333,47,0.25\n" +
            "2025-12-15T09:16:00.000Z,\"odd,\"\"id\"\"\",3,18,18.667,19,51,51.5,52,1\n");
}

TEST(LevelCsv, TheRangeThenItsDaysWithUnknownFiguresEmpty)
{
    const CommaLocale comma;
    LevelFigures fromReadings;
    fromReadings.ReadMs = 90 * kMsPerMinute + 500;
    fromReadings.OnShare = 0.3333333;
    fromReadings.SwitchesPerHour = 4.0;
    fromReadings.MeanOnMs = 125'250;
    LevelFigures fromMinutes;
    fromMinutes.FromMinutes = true;
    fromMinutes.ReadMs = 42 * kMsPerMinute;
    fromMinutes.OnShare = 0.5;
    const std::vector<LevelCsvRow> rows = {
        {true, kMinuteStartMs, kMinuteStartMs + kMsPerDay, fromReadings},
        {false, kMinuteStartMs, kMinuteStartMs + kMsPerHour, fromMinutes},
    };
    EXPECT_EQ(LevelCsv("usb-1-1.4", rows),
        std::string(kLevelCsvHeader) + "\n" +
            "range,2025-12-15T09:15:00.000Z,2025-12-16T09:15:00.000Z,usb-1-1.4,readings,5400.5,0.333,4,125.25,\n" +
            "day,2025-12-15T09:15:00.000Z,2025-12-15T10:15:00.000Z,usb-1-1.4,minutes,2520,0.5,,,\n");
}
} // namespace
