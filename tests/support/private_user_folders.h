#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// Points everything a test's Qt code keeps for the user into a temporary
// folder that goes with the test: the program's settings (in INI files on
// every platform: on Windows the native format is the registry, which
// QSettings::setPath does not move), Qt's own file dialog state, and on Linux
// the XDG folders (the autostart entry, the data folder). A test then reads
// none of the developer's settings and leaves none behind. Made before the
// application object, kept until after it.
class PrivateUserFolders {
public:
    PrivateUserFolders();
    ~PrivateUserFolders();
    PrivateUserFolders(const PrivateUserFolders&) = delete;
    PrivateUserFolders& operator=(const PrivateUserFolders&) = delete;

    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
#ifdef _WIN32
    // Qt's file dialog keeps its state under the registry's QtProject key
    // whatever the settings format: what was there is put back at the end.
    QVariantMap fileDialogBefore_;
#endif
};
