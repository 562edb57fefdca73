#pragma once

#include <cstdint>

// Times are int64 milliseconds (UTC since the epoch where they are moments);
// these are the only spellings of the spans between them.
inline constexpr std::int64_t kMsPerSecond = 1000;
inline constexpr std::int64_t kMsPerMinute = 60 * kMsPerSecond;
inline constexpr std::int64_t kMsPerHour = 60 * kMsPerMinute;
inline constexpr std::int64_t kMsPerDay = 24 * kMsPerHour;

// The first millisecond of the span of spanMs (> 0) that holds timeMs, spans
// counted from the epoch: the minute's or the hour's start in UTC. A time
// before the epoch falls in the span before it, not toward zero.
constexpr std::int64_t SpanStart(std::int64_t timeMs, std::int64_t spanMs) noexcept
{
    return timeMs - ((timeMs % spanMs) + spanMs) % spanMs;
}
