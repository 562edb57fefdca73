#pragma once

#include <cstdint>

#include <QByteArray>

class ReadingHistory;

// The readings of a stretch of history as CSV, one row a reading (gaps have
// none), with the header line first. The columns are shared with the other
// tools that write readings: keep their names and order.
inline constexpr const char* kHistoryCsvHeader =
    "time_utc,sensor,temperature_c,humidity_pct,level_out,toffs_c,disptime_s,ton_c,toff_c,hon_pct,hoff_pct,active_high";

QByteArray HistoryCsv(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs);
