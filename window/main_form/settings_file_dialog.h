#pragma once

#include <QDialog>
#include <QString>

#include "settings.h"

class QLabel;
class QTableWidget;

// Before a settings file goes onto the sensor: the sensor's values and the
// file's side by side, the changed ones in bold, and a warning when the file
// came from another sensor. "Загрузить" accepts; nothing is sent otherwise.
class SettingsFileDialog : public QDialog {
    Q_OBJECT

public:
    SettingsFileDialog(const Settings& now, const Settings& loaded, const QString& source, const QString& warning,
        QWidget* parent = nullptr);

    QTableWidget* Table() const noexcept { return table_; }
    QLabel* Warning() const noexcept { return warning_; }

    // The rows' captions, as the settings group names the values.
    static QStringList RowNames();
    // A setting's value as the table shows it.
    static QStringList Values(const Settings& settings);

private:
    void FitTable();

    QTableWidget* table_;
    QLabel* warning_;
};
