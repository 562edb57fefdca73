#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QTableWidget>

#include "history_store.h"

// The alarms of the shown range under the history chart, oldest first: the
// local time, the sensor, what the alarm is about, raised or cleared, the
// value. Hidden while the range holds none.
class HistoryAlarmList final : public QTableWidget {
    Q_OBJECT

public:
    enum Column { TimeColumn, SensorColumn, KindColumn, StateColumn, ValueColumn, ColumnCount };
    // The sensor as the user knows it, from its port id.
    using SensorLabel = std::function<QString(const std::string&)>;

    explicit HistoryAlarmList(QWidget* parent = nullptr);

    void Show(const std::vector<StoredAlarm>& alarms, const SensorLabel& label);
};
