#include "private_user_folders.h"

#include <QDir>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

namespace {
#ifdef _WIN32
const QString kFileDialogKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\QtProject\\OrganizationDefaults\\FileDialog");
#endif
} // namespace

PrivateUserFolders::PrivateUserFolders() : dir_(QDir::tempPath() + QStringLiteral("/sotra-test-home-XXXXXX"))
{
    if (!dir_.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder for the test's settings: %s\n",
            qPrintable(dir_.errorString()));
        std::exit(1);
    }
    const QString settings = dir_.filePath(QStringLiteral("settings"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    for (const QSettings::Format format : {QSettings::IniFormat, QSettings::NativeFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, settings);
#ifdef _WIN32
    QSettings dialog(kFileDialogKey, QSettings::NativeFormat);
    for (const QString& key : dialog.allKeys())
        fileDialogBefore_.insert(key, dialog.value(key));
#else
    qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", dir_.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_STATE_HOME", dir_.filePath(QStringLiteral("state")).toUtf8());
#endif
}

PrivateUserFolders::~PrivateUserFolders()
{
#ifdef _WIN32
    QSettings dialog(kFileDialogKey, QSettings::NativeFormat);
    dialog.remove(QString());
    for (auto it = fileDialogBefore_.cbegin(); it != fileDialogBefore_.cend(); ++it)
        dialog.setValue(it.key(), it.value());
    dialog.sync();
    if (fileDialogBefore_.isEmpty()) {
        // Qt made the keys for the test: none of them stays, nor an empty
        // QtProject key around them.
        QSettings software(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat);
        software.remove(QStringLiteral("QtProject/OrganizationDefaults/FileDialog"));
        software.beginGroup(QStringLiteral("QtProject"));
        const bool empty = software.allKeys().isEmpty();
        software.endGroup();
        if (empty)
            software.remove(QStringLiteral("QtProject"));
    }
#endif
}
