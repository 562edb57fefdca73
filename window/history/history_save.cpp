#include "history_save.h"

#include <string>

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
    return file.commit() || Fail(file, error);
}
} // namespace

bool SaveHistoryCsv(
    const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs, const QString& path, QString* error)
{
    return SaveText(HistoryCsv(history, fromMs, toMs), path, error);
}

bool SaveText(const std::string& text, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(file, error);
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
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
        if (error)
            *error = QStringLiteral("PNG");
        return false;
    }
    return Commit(file, error);
}
