// The window's side of the LEVEL output and the settings it keeps: the
// settings file from the settings group's menu, and when the output switches next
// in the displays' tooltip.

#include <cstdint>
#include <memory>
#include <optional>

#include <QAction>

#include "level_replay.h"
#include "level_switch_text.h"
#include "main_form.h"
#include "monitor_core.h"
#include "sensor_id.h"
#include "settings.h"
#include "settings_file_actions.h"
#include "usb_link.h"

namespace {
const QString kNoSensorForFile = QStringLiteral("Нет показаний датчика: настройки сохраняются с подключённого "
                                                "датчика и загружаются на него.");
} // namespace

void TMainForm::SetUpSettingsFileMenu()
{
    settingsFiles_ = std::make_shared<SettingsFileActions>();
    // The file belongs to the settings group's own menu; the displays' menu
    // is the readings'.
    auto* save = new QAction(QStringLiteral("Сохранить настройки в файл…"), SettingsGB);
    connect(save, &QAction::triggered, this, &TMainForm::SaveSettingsFile);
    auto* load = new QAction(QStringLiteral("Загрузить настройки из файла…"), SettingsGB);
    connect(load, &QAction::triggered, this, &TMainForm::LoadSettingsFile);
    SettingsGB->addActions({save, load});
    SettingsGB->setContextMenuPolicy(Qt::ActionsContextMenu);
}

std::string TMainForm::HeldSensorId() const
{
    return UsbLink_ && UsbLink_->Device() ? SensorStableId(*UsbLink_->Device()) : std::string();
}

void TMainForm::SaveSettingsFile()
{
    // The settings group shows the sensor's values only while it is read.
    if (!SettingsGB->isEnabled() || !SensorHeld()) {
        settingsFiles_->Tell(this, QStringLiteral("Сохранение настроек"), kNoSensorForFile);
        return;
    }
    settingsFiles_->Save(this, ShownSettings(), HeldSensorId(), HistoryClock());
}

void TMainForm::LoadSettingsFile()
{
    if (!SettingsGB->isEnabled() || !SensorHeld()) {
        settingsFiles_->Tell(this, QStringLiteral("Загрузка настроек"), kNoSensorForFile);
        return;
    }
    const std::optional<Settings> loaded = settingsFiles_->Load(this, ShownSettings(), HeldSensorId());
    // The sensor may have gone while the dialogs were open.
    if (!loaded || !SettingsGB->isEnabled())
        return;
    // Into the settings group, then out at the next tick as the user's own
    // change would go: one settings command.
    ShowSettings(*loaded);
    SettingsDirty = true;
}

QString TMainForm::SwitchEstimateTip() const
{
    const std::int64_t nowMs = HistoryClock();
    return LevelSwitchText(core_->NextSwitch(nowMs), nowMs);
}

bool TMainForm::ApplyLevelThresholds(const LevelThresholds& thresholds)
{
    // Only onto a sensor being read, whose other settings the group shows.
    if (!UsbLink_ || !SettingsGB->isEnabled() || !SensorHeld())
        return false;
    // Into the settings group, then out at the next tick as the user's own
    // change would go: one settings command, the group's other values with it.
    Settings settings = ShownSettings();
    settings.Ton = thresholds.Ton;
    settings.Toff = thresholds.Toff;
    settings.Hon = thresholds.Hon;
    settings.Hoff = thresholds.Hoff;
    settings.ActLevel = thresholds.ActLevel;
    ShowSettings(settings);
    SettingsDirty = true;
    return true;
}
