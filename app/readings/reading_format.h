#pragma once

#include <string>
#include <string_view>

#include "sensor_fleet.h"

// The lines sotra-probe --watch writes, one per reading. The columns are
// shared with the window's history: time_utc, sensor, temperature_c,
// humidity_pct, level_out, toffs_c, disptime_s, ton_c, toff_c, hon_pct,
// hoff_pct, active_high (level_out and active_high as 0 or 1).
enum class ReadingFormat { Csv, JsonLines };

// "2026-12-15T09:15:21.123Z": UTC, milliseconds, truncated.
std::string IsoTimeUtc(double unixSeconds);

// The CSV header line, newline included.
std::string CsvHeader();
// One reading as a CSV line (RFC 4180 quoting) or a JSON object, newline
// included.
std::string CsvLine(const std::string& sensor, const SensorReading& reading);
std::string JsonLine(const std::string& sensor, const SensorReading& reading);

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);
// A JSON string literal, quotes included; control characters escaped.
std::string JsonString(std::string_view text);
