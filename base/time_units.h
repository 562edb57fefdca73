#pragma once

#include <cstdint>

// Times are int64 milliseconds (UTC since the epoch where they are moments);
// these are the only spellings of the spans between them.
inline constexpr std::int64_t kMsPerSecond = 1000;
inline constexpr std::int64_t kMsPerMinute = 60 * kMsPerSecond;
inline constexpr std::int64_t kMsPerHour = 60 * kMsPerMinute;
inline constexpr std::int64_t kMsPerDay = 24 * kMsPerHour;
