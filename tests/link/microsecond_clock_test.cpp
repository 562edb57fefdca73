#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "microsecond_clock.h"

namespace {

// Answers the frequencies given, one per question (the last one again once
// they run out), and fixed counts.
class ScriptedCounter final : public PerformanceCounter {
public:
    ScriptedCounter(std::vector<std::int64_t> frequencies, std::int64_t counter, std::uint32_t tickMs)
        : frequencies_(std::move(frequencies)), counter_(counter), tickMs_(tickMs)
    { }
    std::int64_t Frequency() override
    {
        const std::size_t i = FrequencyQuestions < frequencies_.size() ? FrequencyQuestions : frequencies_.size() - 1;
        ++FrequencyQuestions;
        return frequencies_[i];
    }
    std::int64_t Counter() override { return counter_; }
    std::uint32_t TickCountMs() override { return tickMs_; }

    std::size_t FrequencyQuestions = 0;

private:
    std::vector<std::int64_t> frequencies_;
    std::int64_t counter_;
    std::uint32_t tickMs_;
};

struct ClockCase {
    const char* Name;
    std::vector<std::int64_t> Frequencies;
    std::int64_t Counter;
    std::uint32_t TickMs;
    std::vector<double> Readings; // one call each
    std::size_t FrequencyQuestions;
};

TEST(MicrosecondClockTest, FactorOnceOrTickCountFallback)
{
    const ClockCase cases[] = {
        {"microsecond counter", {1'000'000}, 5, 9, {5.0, 5.0}, 1},
        {"10 MHz counter", {10'000'000}, 123, 9, {12.3}, 1},
        {"nanosecond counter", {1'000'000'000}, 2'500'000'000'000, 9, {2'500'000'000.0}, 1},
        {"no frequency: tick count, asked each call", {0}, 5, 7, {7000.0, 7000.0, 7000.0}, 3},
        {"tick count at its top", {0}, 5, UINT32_MAX, {4'294'967'295'000.0}, 1},
        {"frequency appears later", {0, 1000}, 5, 7, {7000.0, 5000.0, 5000.0}, 2},
        {"factor kept once set", {1000, 1'000'000}, 5, 7, {5000.0, 5000.0}, 1},
        {"negative count", {1'000'000}, -40, 7, {-40.0}, 1},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedCounter counter(c.Frequencies, c.Counter, c.TickMs);
        MicrosecondClock clock(counter);
        for (double expected : c.Readings)
            EXPECT_DOUBLE_EQ(clock.Now(), expected);
        EXPECT_EQ(counter.FrequencyQuestions, c.FrequencyQuestions);
    }
}

TEST(MicrosecondClockTest, ProcessClockNeverGoesBack)
{
    const double first = NowMicroseconds();
    const double second = NowMicroseconds();
    EXPECT_GE(second, first);
}

} // namespace
