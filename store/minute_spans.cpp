#include "minute_spans.h"

#include <algorithm>
#include <tuple>

#include "time_units.h"

MinuteSpanMerger::MinuteSpanMerger(std::int64_t spanMs) : spanMs_(spanMs > 0 ? spanMs : kMsPerMinute) { }

void MinuteSpanMerger::Add(const std::string& sensor, std::int64_t startMs, const Figures& figures)
{
    if (figures.Samples <= 0)
        return;
    const std::int64_t spanStart = SpanStart(startMs, spanMs_);
    auto [it, fresh] = open_.try_emplace(sensor, Open{spanStart, figures});
    if (fresh)
        return;
    Open& span = it->second;
    if (span.StartMs != spanStart) {
        Emit(sensor, span);
        span = Open{spanStart, figures};
        return;
    }
    Figures& sum = span.Sum;
    sum.Samples += figures.Samples;
    sum.TempMin = std::min(sum.TempMin, figures.TempMin);
    sum.TempMax = std::max(sum.TempMax, figures.TempMax);
    sum.TempSum += figures.TempSum;
    sum.HumMin = std::min(sum.HumMin, figures.HumMin);
    sum.HumMax = std::max(sum.HumMax, figures.HumMax);
    sum.HumSum += figures.HumSum;
    sum.LevelOn += figures.LevelOn;
}

void MinuteSpanMerger::Emit(const std::string& sensor, const Open& span)
{
    const double n = static_cast<double>(span.Sum.Samples);
    StoredMinute& out = done_.emplace_back();
    out.StartMs = span.StartMs;
    out.Samples = static_cast<int>(span.Sum.Samples);
    out.TempMin = span.Sum.TempMin;
    out.TempMax = span.Sum.TempMax;
    out.TempMean = span.Sum.TempSum / n;
    out.HumMin = span.Sum.HumMin;
    out.HumMax = span.Sum.HumMax;
    out.HumMean = span.Sum.HumSum / n;
    out.LevelOnShare = span.Sum.LevelOn / n;
    out.Sensor = sensor;
}

std::vector<StoredMinute> MinuteSpanMerger::Finish()
{
    for (const auto& [sensor, span] : open_)
        Emit(sensor, span);
    open_.clear();
    std::sort(done_.begin(), done_.end(), [](const StoredMinute& a, const StoredMinute& b) {
        return std::tie(a.StartMs, a.Sensor) < std::tie(b.StartMs, b.Sensor);
    });
    return std::move(done_);
}

// The default for any store: its minutes, merged.
std::vector<StoredMinute> HistoryStore::MinuteSpans(
    std::string_view sensor, std::int64_t fromMs, std::int64_t toMs, std::int64_t spanMs)
{
    MinuteSpanMerger merger(spanMs);
    const std::int64_t span = spanMs > 0 ? spanMs : kMsPerMinute;
    const std::int64_t lastSpan = SpanStart(toMs, span);
    for (const StoredMinute& m : Minutes(sensor, SpanStart(fromMs, span), lastSpan + span - 1)) {
        const double n = static_cast<double>(m.Samples);
        merger.Add(m.Sensor, m.StartMs,
            {m.Samples, m.TempMin, m.TempMax, m.TempMean * n, m.HumMin, m.HumMax, m.HumMean * n, m.LevelOnShare * n});
    }
    return merger.Finish();
}
