#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

// Qt's own texts (standard buttons, the spin edits' context menu) in Russian,
// like the rest of the window: loads qtbase_ru.qm from the folder given,
// by default Qt's translations folder (Debian's qt6-translations-l10n puts
// it there), and installs it in app, which owns it. Returns it, or null when
// the file cannot be loaded; then nothing changes and Qt's texts stay
// English.
QTranslator* InstallQtTranslations(
    QCoreApplication& app, const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));
