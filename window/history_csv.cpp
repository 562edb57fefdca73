#include "history_csv.h"

#include <QDateTime>
#include <QString>

#include "reading_history.h"

namespace {
// A field as CSV needs it: quoted when it holds a separator, a quote or a
// line break. Device paths are the only text and may hold anything.
QByteArray Field(const std::string& text)
{
    QByteArray field = QByteArray::fromStdString(text);
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n') && !field.contains('\r'))
        return field;
    field.replace("\"", "\"\"");
    return '"' + field + '"';
}
} // namespace

QByteArray HistoryCsv(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs)
{
    QByteArray csv(kHistoryCsvHeader);
    csv += '\n';
    for (const HistorySample& sample : history.Between(fromMs, toMs)) {
        if (!sample.HasReading())
            continue;
        const StatusReport& r = sample.Report;
        csv += QDateTime::fromMSecsSinceEpoch(sample.TimeMs, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
        csv += ',' + Field(history.SensorName(sample.Sensor));
        for (const int value : {int{r.Temp}, int{r.Hum}, int{r.LevelOut}, int{r.Toffs}, int{r.DispTime}, int{r.Ton},
                 int{r.Toff}, int{r.Hon}, int{r.Hoff}, int{r.ActLevel}})
            csv += ',' + QByteArray::number(value);
        csv += '\n';
    }
    return csv;
}
