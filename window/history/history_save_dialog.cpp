/*
 * Save dialog with a CSV and a PNG filter, always the non-native Qt dialog. The default suffix
 * follows the selected filter, both when the filter changes and again just before acceptance.
 * TypeOf picks the type from the file's extension, falling back to the filter. An accepted dialog
 * records the chosen path with FileFolder; a cancelled one does not.
 */
#include "history_save_dialog.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "file_folder.h"

const QString HistorySaveDialog::kCsvFilter = QStringLiteral("Таблица CSV (*.csv)");
const QString HistorySaveDialog::kPngFilter = QStringLiteral("Рисунок PNG (*.png)");

namespace {
QString SuffixOf(HistorySaveDialog::FileType type)
{
    // Any type other than Png maps to "csv".
    return type == HistorySaveDialog::FileType::Png ? QStringLiteral("png") : QStringLiteral("csv");
}
} // namespace

HistorySaveDialog::HistorySaveDialog(QWidget* parent, const QString& suggestedName)
    : QFileDialog(parent, QStringLiteral("Сохранить"), QString(), kCsvFilter + QStringLiteral(";;") + kPngFilter)
{
    QSettings settings;
    setDirectory(FileFolder::Start(settings));
    // The desktop's own dialogs may append the extension after they asked
    // about replacing the file as typed; ours adds it before.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    selectNameFilter(kCsvFilter);
    setDefaultSuffix(SuffixOf(FileType::Csv));
    connect(this, &QFileDialog::filterSelected, this,
        [this](const QString& filter) { setDefaultSuffix(SuffixOf(TypeOf(QString(), filter))); });
    selectFile(suggestedName);
}

HistorySaveDialog::FileType HistorySaveDialog::TypeOf(const QString& path, const QString& nameFilter)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return FileType::Png;
    if (suffix == QLatin1String("csv"))
        return FileType::Csv;
    // Comparison is case-insensitive: "data.CSV" under the PNG filter is still Csv. "notes.txt"
    // under the PNG filter is Png.
    return nameFilter == kPngFilter ? FileType::Png : FileType::Csv;
}

QString HistorySaveDialog::ChosenPath() const
{
    // With no file selected, value(0) returns an empty string.
    return selectedFiles().value(0);
}

HistorySaveDialog::FileType HistorySaveDialog::ChosenType() const
{
    return TypeOf(ChosenPath(), selectedNameFilter());
}

void HistorySaveDialog::accept()
{
    // However the filter was chosen, the extension added is its own.
    setDefaultSuffix(SuffixOf(TypeOf(QString(), selectedNameFilter())));
    QFileDialog::accept();
}

void HistorySaveDialog::done(int result)
{
    // Only an accepted dialog updates the remembered location.
    if (result == QDialog::Accepted) {
        QSettings settings;
        FileFolder::Remember(settings, ChosenPath());
    }
    QFileDialog::done(result);
}
