#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QDialog>

#include "login_start.h"

class AlarmWatcher;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The settings of the program's own for the sensor shown: the user's name
// for it, its alarms, and the tray and login settings. Kept in QSettings
// when accepted; the alarms take effect at once.
class SensorSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // login: what this program may do with the start at login (the demo
    // only takes away an entry that starts the demo).
    SensorSettingsDialog(AlarmWatcher& alarms, std::string sensor, std::function<std::int64_t()> clock,
        QWidget* parent = nullptr, LoginStart::Allowed login = LoginStart::Allowed::WriteAndRemove);

    // The controls, public for tests as the main form's are.
    QLineEdit* NameEdit = nullptr;
    QCheckBox *TempAboveCB = nullptr, *TempBelowCB = nullptr, *HumAboveCB = nullptr, *HumBelowCB = nullptr;
    QSpinBox *TempAboveEdit = nullptr, *TempBelowEdit = nullptr, *HumAboveEdit = nullptr, *HumBelowEdit = nullptr;
    QSpinBox* DelayEdit = nullptr;
    QCheckBox* LostCB = nullptr;
    QSpinBox* LostEdit = nullptr;
    QCheckBox* OutputCB = nullptr;
    QSpinBox* OutputEdit = nullptr;
    QCheckBox* KeepInTrayCB = nullptr;
    QCheckBox* LoginStartCB = nullptr;
    QLabel* TrayReasonLabel = nullptr;

    // Saves what the dialog shows; the reason when something could not be
    // kept (empty when all was).
    QString Save();

    void accept() override;

private:
    AlarmWatcher& alarms_;
    std::string sensor_;
    std::function<std::int64_t()> clock_;
    LoginStart::Allowed login_;
};
