/*
 * Lists stored alarms in a read-only table of five columns, one row per alarm. The constructor
 * caps the height at the header plus kShownRows rows and starts the table hidden. Show sizes the
 * table to the alarms, reuses existing cell items and shows the table only while there is at least
 * one alarm.
 */
#include "history_alarm_list.h"

#include <QDateTime>
#include <QHeaderView>

#include "alarm_kind.h"
#include "alarm_texts.h"

namespace {
// A few rows, then it scrolls: the chart keeps the window's height.
constexpr int kShownRows = 4;
} // namespace

HistoryAlarmList::HistoryAlarmList(QWidget* parent) : QTableWidget(0, ColumnCount, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Датчик"), QStringLiteral("Тревога"),
        QStringLiteral("Событие"), QStringLiteral("Значение")});
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The frame is counted twice, once for each side.
    setMaximumHeight(horizontalHeader()->sizeHint().height() + kShownRows * verticalHeader()->defaultSectionSize() +
        2 * frameWidth());
    hide();
}

void HistoryAlarmList::Show(const std::vector<StoredAlarm>& alarms, const SensorLabel& label)
{
    // Extra rows are dropped and missing ones added empty; the loop fills each one.
    setRowCount(static_cast<int>(alarms.size()));
    int row = 0;
    for (const StoredAlarm& alarm : alarms) {
        // The kind comes from the file: one this version does not know is
        // shown as it was written.
        const std::optional<AlarmKind> kind = AlarmKindFromWord(alarm.Kind);
        // An unknown kind falls back to the word as stored, with its value shown as a plain
        // number.
        const QString cells[ColumnCount] = {
            QDateTime::fromMSecsSinceEpoch(alarm.TimeMs).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
            label(alarm.Sensor),
            kind ? AlarmKindText(*kind) : QString::fromStdString(alarm.Kind),
            AlarmStateText(alarm.Raised),
            kind ? AlarmValueText(*kind, alarm.Value) : QString::number(alarm.Value),
        };
        for (int column = 0; column < ColumnCount; ++column) {
            QTableWidgetItem* cell = item(row, column);
            if (!cell) {
                cell = new QTableWidgetItem;
                setItem(row, column, cell);
            }
            // Only cells whose text differs are set, so unchanged rows are left as they are.
            if (cell->text() != cells[column])
                cell->setText(cells[column]);
        }
        ++row;
    }
    setVisible(!alarms.empty());
}
