#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "settings.h"

class QWidget;
class SettingsFileDialog;

// "Сохранить настройки в файл…" and "Загрузить настройки из файла…" of the
// settings group's menu: the file dialogs, the file itself and what the user
// is told. Loading gives
// the settings to send only when the file is sound and the user confirmed
// them in SettingsFileDialog; the window sends them as its settings group
// does. The hooks are the user's side, so tests can play it.
class SettingsFileActions {
public:
    SettingsFileActions();

    // The file to write or read; empty: the user cancelled. The dialogs
    // open in FileFolder's folder: `suggested` is the file's name in it.
    std::function<QString(QWidget* parent, const QString& suggested)> SavePath;
    std::function<QString(QWidget* parent, const QString& folder)> OpenPath;
    // Shows the old → new dialog; true: load.
    std::function<bool(SettingsFileDialog& dialog)> Confirm;
    // Tells the user why nothing was saved or loaded.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> Tell;

    // Writes the sensor's settings; false when nothing was written (cancelled
    // or failed, the failure told).
    bool Save(QWidget* parent, const Settings& settings, const std::string& sensor, std::int64_t nowMs);
    // The settings to send, or none.
    std::optional<Settings> Load(QWidget* parent, const Settings& now, const std::string& sensor);
};
