/*
 * Writes the history window's CSV text and chart PNGs through QSaveFile, so the file at `path` is
 * replaced only when the write and commit both succeed. Every public function returns false on
 * failure and puts the reason in *error when error is not null, using the shared Fail and Commit
 * helpers.
 */
#include "history_save.h"

#include <string>

#include <QFileInfo>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

#include "history_csv.h"

namespace {
bool Fail(QSaveFile& file, QString* error)
{
    if (error)
        *error = file.errorString();
    return false;
}

bool Commit(QSaveFile& file, QString* error)
{
    // Fail runs only when commit() returns false, so this returns true on success and otherwise
    // false with the file's error.
    return file.commit() || Fail(file, error);
}
} // namespace

bool SaveHistoryCsv(const HistoryParts& readings, const QString& path, QString* error)
{
    return SaveText(HistoryCsv(readings), path, error);
}

QString LevelCsvPath(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // The suffix is what follows the last dot. "/d/history.csv" gives base "/d/history" and
    // "/d/history-level.csv"; "data" gives "data-level".
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QStringLiteral("-level") + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

bool SaveText(const std::string& text, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(file, error);
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        // Cancelling makes the commit in Commit() fail, so a short write never replaces the
        // existing file.
        file.cancelWriting();
        return Fail(file, error);
    }
    return Commit(file, error);
}

bool SaveWidgetPng(QWidget& widget, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(file, error);
    if (!widget.grab().save(&file, "PNG")) {
        file.cancelWriting();
        // An image that fails to encode sets the literal "PNG" as the reason instead of the file's
        // error string.
        if (error)
            *error = QStringLiteral("PNG");
        return false;
    }
    return Commit(file, error);
}
