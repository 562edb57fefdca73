#include "switch_estimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "level_output.h"
#include "time_units.h"

namespace {
// A threshold no reading reaches, for the channel left out of a
// one-channel run of the rule: its switch has no band and stays off.
constexpr std::uint8_t kNever = 0xFF;

struct Channel {
    HistoryChannel Which;
    std::uint8_t On;
    std::uint8_t Off;
    std::uint8_t (*Value)(const StatusReport&);
};

// The sensor's rule over one channel; the other channel's switch stays off.
bool ChannelStep(LevelOutput& rule, const Channel& channel, std::uint8_t value)
{
    if (channel.Which == HistoryChannel::Temperature)
        return rule.Update(value, 0, channel.On, channel.Off, kNever, kNever, 1) != 0;
    return rule.Update(0, value, kNever, kNever, channel.On, channel.Off, 1) != 0;
}

// Whether a reading lies strictly between a switch's thresholds, where the
// switch keeps the state it had: the sensor's rule decides nothing there.
bool InsideBand(std::uint8_t reading, std::uint8_t on, std::uint8_t off) noexcept
{
    return !LevelOutput::Decided(reading, on, off).has_value();
}

struct Line {
    double ValueNow = 0; // the fitted value at nowMs
    double SlopePerMs = 0;
    double SlopeError = 0; // its standard error
};

// Least squares of value over time, times taken from nowMs.
std::optional<Line> Fit(std::span<const TimedReading> window, const Channel& channel, std::int64_t nowMs)
{
    const double n = static_cast<double>(window.size());
    if (window.size() < 3)
        return std::nullopt;
    double meanT = 0, meanV = 0;
    for (const TimedReading& r : window) {
        meanT += static_cast<double>(r.TimeMs - nowMs);
        meanV += channel.Value(r.Report);
    }
    meanT /= n;
    meanV /= n;
    double sxx = 0, sxy = 0;
    for (const TimedReading& r : window) {
        const double dt = static_cast<double>(r.TimeMs - nowMs) - meanT;
        sxx += dt * dt;
        sxy += dt * (channel.Value(r.Report) - meanV);
    }
    if (sxx <= 0)
        return std::nullopt;
    Line line;
    line.SlopePerMs = sxy / sxx;
    const double intercept = meanV - line.SlopePerMs * meanT;
    line.ValueNow = intercept;
    double residuals = 0;
    for (const TimedReading& r : window) {
        const double fitted = intercept + line.SlopePerMs * static_cast<double>(r.TimeMs - nowMs);
        const double e = channel.Value(r.Report) - fitted;
        residuals += e * e;
    }
    line.SlopeError = std::sqrt(residuals / (n - 2) / sxx);
    return line;
}

// How long until the channel's switch turns on (or off), or none.
std::optional<double> MsUntil(const Line& line, const Channel& channel, bool turnOn)
{
    // Readings are whole numbers: the value the switch acts at, and which
    // way the value must move to get there.
    double target = 0;
    bool rising = false;
    if (channel.On == channel.Off) {
        target = turnOn ? channel.On : channel.On - 1.0;
        rising = turnOn;
    } else if (channel.On > channel.Off) {
        target = turnOn ? channel.On : channel.Off;
        rising = turnOn;
    } else {
        target = turnOn ? channel.On : channel.Off;
        rising = !turnOn;
    }
    const double slope = line.SlopePerMs;
    if (std::fabs(slope) <= 3 * line.SlopeError || slope == 0 || (slope > 0) != rising)
        return std::nullopt;
    return std::max(0.0, (target - line.ValueNow) / slope);
}
} // namespace

std::optional<SwitchEstimate> EstimateNextSwitch(
    std::span<const TimedReading> readings, std::int64_t nowMs, const SwitchEstimateOptions& options)
{
    if (readings.empty() || nowMs < readings.back().TimeMs ||
        nowMs - readings.back().TimeMs > ReadingHistory::kGapAfterMs)
        return std::nullopt;
    // The latest readings without a gap.
    std::size_t first = readings.size() - 1;
    while (first > 0 && readings[first].TimeMs > readings[first - 1].TimeMs &&
        readings[first].TimeMs - readings[first - 1].TimeMs <= ReadingHistory::kGapAfterMs)
        --first;
    const std::span<const TimedReading> run = readings.subspan(first);
    const StatusReport& last = run.back().Report;

    const Channel channels[] = {
        {HistoryChannel::Temperature, last.Ton, last.Toff, [](const StatusReport& r) { return r.Temp; }},
        {HistoryChannel::Humidity, last.Hon, last.Hoff, [](const StatusReport& r) { return r.Hum; }},
    };
    // Each switch's state now, from the readings since the run began or the
    // settings last changed. They start off, as the sensor's do, unless the
    // output was active then and that does not explain it; then the first
    // channel inside its band starts on (as the replay starts).
    std::size_t since = 0;
    for (std::size_t i = 0; i < run.size(); ++i)
        if (!(run[i].Report.KeptSettings() == last.KeptSettings()))
            since = i + 1;
    bool on[2] = {false, false};
    LevelOutput rules[2];
    const StatusReport& start = run[since].Report;
    for (int c = 0; c < 2; ++c)
        on[c] = ChannelStep(rules[c], channels[c], channels[c].Value(start));
    if (!on[0] && !on[1] && start.LevelOut == start.ActLevel) {
        for (int c = 0; c < 2; ++c) {
            if (InsideBand(channels[c].Value(start), channels[c].On, channels[c].Off)) {
                ChannelStep(rules[c], channels[c], channels[c].On);
                on[c] = ChannelStep(rules[c], channels[c], channels[c].Value(start));
                break;
            }
        }
    }
    for (std::size_t i = since + 1; i < run.size(); ++i)
        for (int c = 0; c < 2; ++c)
            on[c] = ChannelStep(rules[c], channels[c], channels[c].Value(run[i].Report));
    const bool active = on[0] || on[1];
    if (active != (last.LevelOut == last.ActLevel))
        return std::nullopt;

    auto windowStart = run.end();
    while (windowStart != run.begin() && (windowStart - 1)->TimeMs >= nowMs - options.WindowMs)
        --windowStart;
    const std::span<const TimedReading> window(windowStart, run.end());
    if (static_cast<int>(window.size()) < std::max(options.MinReadings, 3))
        return std::nullopt;

    std::optional<double> untilMs;
    HistoryChannel follows = HistoryChannel::Temperature;
    for (int c = 0; c < 2; ++c) {
        if (active && !on[c])
            continue; // already off; the others decide
        const std::optional<Line> line = Fit(window, channels[c], nowMs);
        const std::optional<double> ms = line ? MsUntil(*line, channels[c], !active) : std::nullopt;
        if (active && !ms)
            return std::nullopt; // a switch that stays on keeps the output active
        if (ms && (!untilMs || (active ? *ms > *untilMs : *ms < *untilMs))) {
            untilMs = ms;
            follows = channels[c].Which;
        }
    }
    if (!untilMs || *untilMs > static_cast<double>(options.HorizonMs))
        return std::nullopt;
    return SwitchEstimate{nowMs + static_cast<std::int64_t>(std::llround(*untilMs)), !last.LevelOut, follows};
}

std::string SwitchEstimateText(const SwitchEstimate& estimate, std::int64_t nowMs)
{
    std::string text = estimate.TurnsOn ? "включится " : "выключится ";
    const double minutes =
        static_cast<double>(std::max<std::int64_t>(estimate.AtMs - nowMs, 0)) / static_cast<double>(kMsPerMinute);
    if (minutes < 1)
        return text + "меньше чем через минуту";
    if (minutes < 120)
        return text + "примерно через " + std::to_string(std::llround(minutes)) + " мин";
    return text + "примерно через " + std::to_string(std::llround(minutes / 60)) + " ч";
}

std::optional<SwitchEstimate> EstimateNextSwitch(
    const ReadingHistory& history, std::int64_t nowMs, const SwitchEstimateOptions& options)
{
    if (history.Empty() || !history.Back().HasReading())
        return std::nullopt;
    // Twice the window, so the switches' states have readings to settle on.
    const std::uint8_t sensor = history.Back().Sensor;
    std::vector<TimedReading> readings;
    for (const HistorySample& sample : history.Between(nowMs - 2 * options.WindowMs, nowMs))
        if (sample.Sensor == sensor)
            readings.push_back({sample.TimeMs, sample.Report});
    return EstimateNextSwitch(readings, nowMs, options);
}
