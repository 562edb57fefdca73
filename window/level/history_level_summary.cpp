/*
 * Turns LEVEL figures into one Russian line of text, with "—" for any figure not known. Numbers
 * use the default locale, and durations are rounded to seconds, then minutes, then hours and
 * minutes.
 */
#include "history_level_summary.h"

#include <cmath>

#include <QLocale>

namespace {

QString Dash()
{
    return QStringLiteral("—");
}

QString Decimal(const std::optional<double>& value, int decimals)
{
    // QLocale() is the default locale, so the decimal separator follows the user's settings.
    return value ? QLocale().toString(*value, 'f', decimals) : Dash();
}

QString Duration(const std::optional<double>& ms)
{
    return ms ? LevelDurationText(*ms) : Dash();
}

} // namespace

QString LevelDurationText(double ms)
{
    const auto seconds = static_cast<long long>(std::llround(ms / 1000));
    if (seconds < 60)
        return QStringLiteral("%1 с").arg(seconds);
    // Rounds to the nearest minute. For example, 89 500 ms becomes 90 s, and (90 + 30) / 60 gives
    // "2 мин"; 3 629 s gives 60 minutes, shown as "1 ч 00 мин".
    const long long minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return QStringLiteral("%1 мин").arg(minutes);
    // The minutes are padded to two digits with '0'.
    return QStringLiteral("%1 ч %2 мин").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString LevelFiguresText(const LevelFigures& figures)
{
    // The share, from 0 to 1, becomes a percent, so 0.375 shows as 37.5 with one decimal.
    const std::optional<double> percent =
        figures.OnShare ? std::optional<double>(*figures.OnShare * 100) : std::nullopt;
    QString text = QStringLiteral("Выход LEVEL за период: включён %1 % времени").arg(Decimal(percent, 1));
    // From minute data only the share is given, with a note on where the switch figures can be
    // found instead.
    if (figures.FromMinutes)
        return text +
            QStringLiteral(" (по минутным данным; переключения и их длительность — по показаниям: на периодах до "
                           "24 ч и в «Пороги…», где они ещё хранятся)");
    return text +
        QStringLiteral(", переключений в час: %1, в среднем включён %2, выключен %3")
            .arg(Decimal(figures.SwitchesPerHour, 1), Duration(figures.MeanOnMs), Duration(figures.MeanOffMs));
}
