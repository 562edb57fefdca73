#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "status_report.h"
#include "timed_reading.h"

// The rows every writer of readings shares (sotra-probe --watch, the
// history's CSV): time_utc, sensor, then the fields of ReadingFields()
// (temperature_c, humidity_pct, level_out, toffs_c, disptime_s, ton_c,
// toff_c, hon_pct, hoff_pct, active_high; level_out and active_high as 0 or
// 1). Numbers never follow the locale.
enum class ReadingFormat { Csv, JsonLines };

// "2026-12-15T09:15:21.123Z": UTC, milliseconds, truncated. Times outside
// the years 1970..9999 are not from a working clock and give the epoch.
std::string IsoTimeUtcMs(std::int64_t unixMs);

// The CSV header line, newline included.
std::string CsvHeader();
// One reading as a CSV line (RFC 4180 quoting) or a JSON object, newline
// included.
std::string CsvLine(const std::string& sensor, const TimedReading& reading);
std::string JsonLine(const std::string& sensor, const TimedReading& reading);
// The same CSV line from its parts; timeUtc as IsoTimeUtcMs gives it.
std::string CsvRow(std::string_view timeUtc, std::string_view sensor, const StatusReport& report);

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);
// A JSON string literal, quotes included; control characters escaped.
std::string JsonString(std::string_view text);
