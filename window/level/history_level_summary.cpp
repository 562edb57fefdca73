#include "history_level_summary.h"

#include <array>
#include <cmath>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace {
constexpr std::int64_t kMinuteMs = 60'000;

QString Dash()
{
    return QStringLiteral("—");
}

QString Decimal(const std::optional<double>& value, int decimals)
{
    return value ? QLocale().toString(*value, 'f', decimals) : Dash();
}

QString Duration(const std::optional<double>& ms)
{
    return ms ? LevelDurationText(*ms) : Dash();
}

std::int64_t LocalMidnight(QDate day)
{
    // QDateTime moves a midnight that a clock change skips to the first
    // valid time after it.
    return QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
}
} // namespace

LevelFigures LevelFiguresOfReadings(
    const ReadingHistory& history, const std::string& sensor, std::int64_t fromMs, std::int64_t toMs)
{
    // The reading before fromMs tells the state the range begins in.
    LevelStatsBuilder builder(fromMs, toMs);
    // Whose each sensor index is, found once: a day is 86 400 samples, walked
    // at every draw.
    std::array<signed char, 256> ours{}; // 0 not yet known, 1 the sensor's, -1 another's
    for (const HistorySample& sample : history.Between(fromMs - ReadingHistory::kGapAfterMs, toMs)) {
        if (!sample.HasReading())
            continue;
        signed char& known = ours[sample.Sensor];
        if (known == 0)
            known = sensor.empty() || history.SensorName(sample.Sensor) == sensor ? 1 : -1;
        if (known > 0)
            builder.Add(sample.TimeMs, sample.Report.LevelOut);
    }
    const LevelStats& stats = builder.Stats();
    return {false, stats.ReadMs(), stats.OnShare(), stats.SwitchesPerHour(), stats.MeanOnMs(), stats.MeanOffMs()};
}

std::vector<LevelMinute> LevelMinutesOf(std::span<const StoredMinute> minutes)
{
    std::vector<LevelMinute> level;
    level.reserve(minutes.size());
    for (const StoredMinute& minute : minutes)
        level.push_back({minute.StartMs, minute.Samples, minute.LevelOnShare});
    return level;
}

LevelFigures LevelFiguresOfDay(const DayDuty& day)
{
    LevelFigures figures;
    figures.FromMinutes = true;
    figures.ReadMs = static_cast<std::int64_t>(day.MinutesRead) * kMinuteMs;
    figures.OnShare = day.OnShare;
    return figures;
}

LevelFigures LevelFiguresOfMinutes(std::span<const StoredMinute> minutes, std::int64_t fromMs, std::int64_t toMs)
{
    // The whole range as one "day".
    const std::vector<LevelMinute> level = LevelMinutesOf(minutes);
    const std::int64_t bounds[] = {fromMs, toMs + 1};
    const std::vector<DayDuty> whole = DailyDuty(level, bounds);
    if (whole.empty()) {
        LevelFigures none;
        none.FromMinutes = true;
        return none;
    }
    return LevelFiguresOfDay(whole.front());
}

std::vector<std::int64_t> LocalDayStarts(std::int64_t lastMs, int days)
{
    const QDate last = QDateTime::fromMSecsSinceEpoch(lastMs).date();
    std::vector<std::int64_t> starts;
    starts.reserve(static_cast<std::size_t>(days) + 1);
    for (int back = days - 1; back >= -1; --back)
        starts.push_back(LocalMidnight(last.addDays(-back)));
    return starts;
}

std::vector<std::int64_t> LocalDayCuts(std::int64_t fromMs, std::int64_t toMs)
{
    std::vector<std::int64_t> cuts{fromMs};
    for (QDate day = QDateTime::fromMSecsSinceEpoch(fromMs).date().addDays(1);; day = day.addDays(1)) {
        const std::int64_t midnight = LocalMidnight(day);
        if (midnight >= toMs)
            break;
        if (midnight > cuts.back())
            cuts.push_back(midnight);
    }
    cuts.push_back(toMs);
    return cuts;
}

QString LevelDurationText(double ms)
{
    const auto seconds = static_cast<long long>(std::llround(ms / 1000));
    if (seconds < 60)
        return QStringLiteral("%1 с").arg(seconds);
    const long long minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return QStringLiteral("%1 мин").arg(minutes);
    return QStringLiteral("%1 ч %2 мин").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString LevelFiguresText(const LevelFigures& figures)
{
    const std::optional<double> percent =
        figures.OnShare ? std::optional<double>(*figures.OnShare * 100) : std::nullopt;
    QString text = QStringLiteral("Выход LEVEL за период: включён %1 % времени").arg(Decimal(percent, 1));
    if (figures.FromMinutes)
        return text +
            QStringLiteral(" (по минутным данным; переключения и их длительность — по показаниям: на периодах до "
                           "24 ч и в «Пороги…», где они ещё хранятся)");
    return text +
        QStringLiteral(", переключений в час: %1, в среднем включён %2, выключен %3")
            .arg(Decimal(figures.SwitchesPerHour, 1), Duration(figures.MeanOnMs), Duration(figures.MeanOffMs));
}
