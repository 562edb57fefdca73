// The history's CSV: the rows --watch writes, times in UTC, gaps left out.
#include <string>

#include <gtest/gtest.h>

#include "history_csv.h"
#include "history_parts.h"
#include "reading_format.h"
#include "reading_history.h"

namespace {

TEST(HistoryCsv, WritesTheSameRowsAsTheWatchLines)
{
    const StatusReport report{.Hum = 45,
        .Temp = 23,
        .Toffs = -2,
        .Ton = 11,
        .Toff = 8,
        .Hon = 61,
        .Hoff = 52,
        .ActLevel = true,
        .LevelOut = false,
        .DispTime = 5};
    ReadingHistory history;
    history.Append(1'765'790'121'007, report, "usb-1-1.4");
    history.AppendGap(1'765'790'122'000);
    history.Append(1'765'790'123'999, report, "odd,\"id\"");

    const std::string csv = HistoryCsv(HistoryParts(history, 1'765'790'121'000, 1'765'790'124'000));

    EXPECT_EQ(csv,
        std::string(kHistoryCsvHeader) + "\n" + "2025-12-15T09:15:21.007Z,usb-1-1.4,23,45,0,-2,5,11,8,61,52,1\n" +
            "2025-12-15T09:15:23.999Z,\"odd,\"\"id\"\"\",23,45,0,-2,5,11,8,61,52,1\n");
    EXPECT_EQ(std::string(kHistoryCsvHeader) + "\n", CsvHeader());
    EXPECT_EQ(HistoryCsv(HistoryParts(history, 0, 1000)), CsvHeader());
}

} // namespace
