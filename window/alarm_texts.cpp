#include "alarm_texts.h"

namespace {
QString WithUnit(int value, AlarmUnit unit)
{
    switch (unit) {
    case AlarmUnit::Celsius: return QStringLiteral("%1 °C").arg(value);
    case AlarmUnit::Percent: return QStringLiteral("%1 %").arg(value);
    case AlarmUnit::Seconds: return QStringLiteral("%1 с").arg(value);
    }
    return QString::number(value);
}

QString Quantity(AlarmUnit unit)
{
    return unit == AlarmUnit::Percent ? QStringLiteral("влажность") : QStringLiteral("температура");
}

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
    switch (e.Kind) {
    case AlarmKind::TempAbove:
    case AlarmKind::HumAbove:
        return Capitalised(Quantity(e.Unit)) + QStringLiteral(" ") + value +
            (e.Raised ? QStringLiteral(" выше предела ") : QStringLiteral(" снова не выше предела ")) + limit;
    case AlarmKind::TempBelow:
    case AlarmKind::HumBelow:
        return Capitalised(Quantity(e.Unit)) + QStringLiteral(" ") + value +
            (e.Raised ? QStringLiteral(" ниже предела ") : QStringLiteral(" снова не ниже предела ")) + limit;
    case AlarmKind::SensorLost:
        return e.Raised ? QStringLiteral("Нет показаний датчика %1 (предел %2)").arg(value, limit)
                        : QStringLiteral("Показания снова идут после перерыва %1").arg(value);
    case AlarmKind::OutputNotWorking:
        return e.Raised ? QStringLiteral("Выход LEVEL включён, но %1 %2 не идёт к порогу выключения %3")
                              .arg(Quantity(e.Unit), value, limit)
                        : QStringLiteral("Выход LEVEL: %1 %2, порог выключения %3").arg(Quantity(e.Unit), value, limit);
    }
    return value;
}
