#include <cstdint>

#include <gtest/gtest.h>

#include "time_units.h"

namespace {

struct SpanCase {
    std::int64_t TimeMs;
    std::int64_t SpanMs;
    std::int64_t StartMs;
};

// 2026-03-14T09:26:07.250Z and spans around it; times before the epoch fall
// in the span before, as the minute merger has always placed them.
constexpr SpanCase kCases[] = {
    {1'773'480'367'250, kMsPerMinute, 1'773'480'360'000},
    {1'773'480'360'000, kMsPerMinute, 1'773'480'360'000},
    {1'773'480'359'999, kMsPerMinute, 1'773'480'300'000},
    {1'773'480'367'250, kMsPerHour, 1'773'478'800'000},
    {1'773'480'367'250, 8 * kMsPerHour, 1'773'475'200'000},
    {0, kMsPerMinute, 0},
    {-1, kMsPerMinute, -kMsPerMinute},
    {-kMsPerMinute, kMsPerMinute, -kMsPerMinute},
    {-kMsPerMinute - 1, kMsPerMinute, -2 * kMsPerMinute},
    {-1, kMsPerHour, -kMsPerHour},
};

} // namespace

TEST(SpanStart, IsTheFirstMillisecondOfTheSpanThatHoldsTheTime)
{
    for (const SpanCase& c : kCases)
        EXPECT_EQ(SpanStart(c.TimeMs, c.SpanMs), c.StartMs) << c.TimeMs << " in spans of " << c.SpanMs;
}

static_assert(SpanStart(1'773'480'367'250, kMsPerMinute) == 1'773'480'360'000, "usable where a constant is");
