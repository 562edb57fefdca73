/*
 * Turns alarm events into Russian text for notifications and for the history list. AlarmSummary
 * and AlarmBody phrase a live AlarmEvent, formatting its integer value and limit with a unit
 * through WithUnit. AlarmKindText, AlarmStateText and AlarmValueText describe a kept alarm from
 * its kind, its state and a stored double. Each switch covers every enumerator and falls through
 * to bare text for a value outside the enum.
 */
#include "alarm_texts.h"

#include <cmath>

#include <QLocale>

namespace {
// Integers only; an AlarmUnit outside the three cases gets the bare number with no unit.
QString WithUnit(int value, AlarmUnit unit)
{
    switch (unit) {
    case AlarmUnit::Celsius: return QStringLiteral("%1 °C").arg(value);
    case AlarmUnit::Percent: return QStringLiteral("%1 %").arg(value);
    case AlarmUnit::Seconds: return QStringLiteral("%1 с").arg(value);
    }
    return QString::number(value);
}

// Any unit other than Percent, Seconds included, is named as temperature.
QString Quantity(AlarmUnit unit)
{
    return unit == AlarmUnit::Percent ? QStringLiteral("влажность") : QStringLiteral("температура");
}

// Upper-cases only the first character, so Quantity's lower-case word can open a sentence; empty
// text comes back unchanged.
QString Capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}
} // namespace

QString AlarmSummary(const AlarmEvent& event, const QString& sensorLabel)
{
    return (event.Raised ? QStringLiteral("Тревога: ") : QStringLiteral("Отбой тревоги: ")) + sensorLabel;
}

QString AlarmBody(const AlarmEvent& e)
{
    const QString value = WithUnit(e.Value, e.Unit);
    const QString limit = WithUnit(e.Limit, e.Unit);
    // Temperature and humidity share one phrase, told apart by Quantity from the unit; a cleared
    // alarm says the value is no longer past the limit.
    switch (e.Kind) {
    case AlarmKind::TempAbove:
    case AlarmKind::HumAbove:
        return Capitalised(Quantity(e.Unit)) + QStringLiteral(" ") + value +
            (e.Raised ? QStringLiteral(" выше предела ") : QStringLiteral(" снова не выше предела ")) + limit;
    case AlarmKind::TempBelow:
    case AlarmKind::HumBelow:
        return Capitalised(Quantity(e.Unit)) + QStringLiteral(" ") + value +
            (e.Raised ? QStringLiteral(" ниже предела ") : QStringLiteral(" снова не ниже предела ")) + limit;
    // Here Value and Limit are seconds: the gap without readings and the gap allowed. A cleared
    // alarm reports only the gap.
    case AlarmKind::SensorLost:
        return e.Raised ? QStringLiteral("Нет показаний датчика %1 (предел %2)").arg(value, limit)
                        : QStringLiteral("Показания снова идут после перерыва %1").arg(value);
    // Names whichever quantity the unit gives, with the value and the switch-off threshold, both
    // when raised and when cleared.
    case AlarmKind::OutputNotWorking:
        return e.Raised ? QStringLiteral("Выход LEVEL включён, но %1 %2 не идёт к порогу выключения %3")
                              .arg(Quantity(e.Unit), value, limit)
                        : QStringLiteral("Выход LEVEL: %1 %2, порог выключения %3").arg(Quantity(e.Unit), value, limit);
    }
    return value;
}

QString AlarmKindText(AlarmKind kind)
{
    switch (kind) {
    case AlarmKind::TempAbove: return QStringLiteral("Температура выше предела");
    case AlarmKind::TempBelow: return QStringLiteral("Температура ниже предела");
    case AlarmKind::HumAbove: return QStringLiteral("Влажность выше предела");
    case AlarmKind::HumBelow: return QStringLiteral("Влажность ниже предела");
    case AlarmKind::SensorLost: return QStringLiteral("Нет показаний датчика");
    case AlarmKind::OutputNotWorking: return QStringLiteral("Выход LEVEL не идёт к порогу выключения");
    }
    return {};
}

QString AlarmStateText(bool raised)
{
    return raised ? QStringLiteral("Тревога") : QStringLiteral("Отбой тревоги");
}

QString AlarmValueText(AlarmKind kind, double value)
{
    // Shown to the user: in the user's locale, whole values without a fraction.
    const QLocale locale;
    // Whole values get no decimals and others get one: 21.0 gives "21", and 45.67 gives "45.7", or
    // "45,7" in a Russian locale.
    const QString number = value == std::floor(value) ? locale.toString(value, 'f', 0) : locale.toString(value, 'f', 1);
    switch (kind) {
    case AlarmKind::TempAbove:
    case AlarmKind::TempBelow: return number + QStringLiteral(" °C");
    case AlarmKind::HumAbove:
    case AlarmKind::HumBelow: return number + QStringLiteral(" %");
    case AlarmKind::SensorLost: return number + QStringLiteral(" с");
    case AlarmKind::OutputNotWorking: return number;
    }
    return number;
}
