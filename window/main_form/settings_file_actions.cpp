/*
 * Saves and loads a sensor's settings as a JSON file through four hooks, which the constructor
 * sets to Qt dialogs and a message box. Save asks for a path in FileFolder's remembered folder,
 * using a name made from the sensor id, remembers the folder, and writes SettingsFileText through
 * QSaveFile. Load reads at most one byte over kSettingsFileMaxBytes, parses the bytes with
 * ReadSettingsFile, and shows SettingsFileDialog. It returns the file's kept settings only when
 * Confirm agrees. Each failure is reported through Tell and ends in false or nullopt.
 */
#include "settings_file_actions.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>

#include "file_folder.h"
#include "settings_file.h"
#include "settings_file_dialog.h"

namespace {
const QString kFilter = QStringLiteral("Настройки датчика (*.json)");
const QString kSaveTitle = QStringLiteral("Сохранение настроек");
const QString kLoadTitle = QStringLiteral("Загрузка настроек");

// The explicit length means the text needs no terminator, and any inner zero bytes are kept.
QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

SettingsFileActions::SettingsFileActions()
    : SavePath([](QWidget* parent, const QString& suggested) {
          // Qt's dialog asks before it replaces a file.
          return QFileDialog::getSaveFileName(parent, kSaveTitle, suggested, kFilter);
      }),
      OpenPath([](QWidget* parent, const QString& folder) {
          return QFileDialog::getOpenFileName(parent, kLoadTitle, folder, kFilter);
      }),
      Confirm([](SettingsFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; }),
      Tell([](QWidget* parent, const QString& title, const QString& text) {
          // A path or a file's words are never taken for markup.
          QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
          box.setTextFormat(Qt::PlainText);
          box.exec();
      })
{ }

bool SettingsFileActions::Save(QWidget* parent, const Settings& settings, const std::string& sensor, std::int64_t nowMs)
{
    QSettings prefs;
    // The suggestion is the remembered folder joined with the sensor's file name.
    const QString path = SavePath(parent, QDir(FileFolder::Start(prefs)).filePath(FromUtf8(SettingsFileName(sensor))));
    if (path.isEmpty())
        return false;
    // The folder is remembered before writing, so it is kept for next time even if the write
    // fails.
    FileFolder::Remember(prefs, path);
    const std::string text = SettingsFileText({sensor, nowMs, settings});
    // Written beside and renamed over, so a failed write leaves the old file.
    QSaveFile file(path);
    // A short write counts as a failure, like a failed open or rename. An uncommitted QSaveFile
    // discards its temporary file, and errorString gives the reason.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        Tell(parent, kSaveTitle, QStringLiteral("Настройки не сохранены в %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

std::optional<Settings> SettingsFileActions::Load(QWidget* parent, const Settings& now, const std::string& sensor)
{
    QSettings prefs;
    const QString path = OpenPath(parent, FileFolder::Start(prefs));
    if (path.isEmpty())
        return std::nullopt;
    FileFolder::Remember(prefs, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Tell(parent, kLoadTitle, QStringLiteral("Файл %1 не открыт: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    // One byte more than a settings file may hold tells a file too large.
    const QByteArray bytes = file.read(static_cast<qint64>(kSettingsFileMaxBytes) + 1);
    if (file.error() != QFileDevice::NoError) {
        Tell(parent, kLoadTitle, QStringLiteral("Файл %1 не прочитан: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    const SettingsFileRead read =
        ReadSettingsFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!read.File) {
        Tell(parent, kLoadTitle, QStringLiteral("Настройки из %1 не загружены. %2").arg(path, FromUtf8(read.Error)));
        return std::nullopt;
    }
    SettingsFileDialog dialog(
        now, read.File->Kept, QFileInfo(path).fileName(), FromUtf8(OtherSensorWarning(*read.File, sensor)), parent);
    if (!Confirm(dialog))
        return std::nullopt;
    // Nothing is sent here; the caller sends the returned settings.
    return read.File->Kept;
}
