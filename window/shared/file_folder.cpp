#include "file_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kKey = QStringLiteral("files/lastFolder");

bool IsFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isAbsolute() && QFileInfo(path).isDir();
}
} // namespace

namespace FileFolder {
QString Start(QSettings& settings)
{
    return Start(settings, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString Start(QSettings& settings, const QString& documents)
{
    // The file is the user's to edit, and a folder kept may be gone (a
    // removed stick, a share not mounted): only a folder that is there.
    const QString last = settings.value(kKey).toString();
    if (IsFolder(last))
        return last;
    if (IsFolder(documents))
        return documents;
    return QDir::homePath();
}

void Remember(QSettings& settings, const QString& chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    settings.setValue(kKey, QFileInfo(chosenFile).absolutePath());
}
} // namespace FileFolder
