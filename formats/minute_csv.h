#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history_store.h"

// The kept minutes of a stretch as CSV, for ranges drawn from minutes: one
// row a minute (missing minutes have none), the header line first. Columns:
// time_utc (the minute's start, as the readings' CSV writes times), sensor,
// samples, temperature_min_c, temperature_mean_c, temperature_max_c,
// humidity_min_pct, humidity_mean_pct, humidity_max_pct, level_out_share
// (0..1). Means and the share with up to three decimals, a point for the
// decimal sign whatever the locale.
extern const char* const kMinuteCsvHeader;

std::string MinutesCsv(const std::vector<StoredMinute>& minutes, std::int64_t fromMs, std::int64_t toMs);
