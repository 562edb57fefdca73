#pragma once

#include <QSettings>
#include <QString>

// Where the program's file dialogs open: the folder of the file last chosen
// in any of them, kept in QSettings, else the user's documents, else home;
// never the process's working folder, which is wherever it was started from
// (the program's own folder from a shortcut, / from a login start).
namespace FileFolder {
QString Start(QSettings& settings);
// The same with the documents folder given: QStandardPaths's in Start.
QString Start(QSettings& settings, const QString& documents);
// Keeps the folder of a file the user chose; nothing for an empty path.
void Remember(QSettings& settings, const QString& chosenFile);
} // namespace FileFolder
