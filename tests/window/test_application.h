#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTest>

#include "application.h"
#include "login_start.h"
#include "private_user_folders.h"

// The application object of the window tests: the error box is recorded
// instead of put up, so nothing modal blocks a test.
class RecordingApplication : public Application {
public:
    using Application::Application;

    QStringList ErrorTitles;
    QStringList ErrorTexts;

protected:
    void PresentError(const QString& title, const QString& text) override
    {
        ErrorTitles << title;
        ErrorTexts << text;
    }
};

inline RecordingApplication& TestApp()
{
    return *static_cast<RecordingApplication*>(QCoreApplication::instance());
}

// The start at login of the test's own: on Windows a Run key made for the
// test and removed after it, not the user's (on Linux the autostart folder
// follows XDG_CONFIG_HOME, which PrivateUserFolders moves).
class PrivateRunKey {
public:
    PrivateRunKey()
    {
#ifdef _WIN32
        LoginStart::UseRunKey(QStringLiteral("HKEY_CURRENT_USER\\Software\\") + Name());
#endif
    }
    ~PrivateRunKey()
    {
#ifdef _WIN32
        QSettings software(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat);
        software.remove(Name());
#endif
    }
    PrivateRunKey(const PrivateRunKey&) = delete;
    PrivateRunKey& operator=(const PrivateRunKey&) = delete;

private:
    static QString Name() { return QStringLiteral("sotra-test-run-%1").arg(QCoreApplication::applicationPid()); }
};

// Runs a Qt Test class inside a RecordingApplication, with settings, user
// folders and a start at login of its own.
#define SOTRA_WINDOW_TEST_MAIN(TestClass)                                                                              \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        const PrivateUserFolders folders;                                                                              \
        const PrivateRunKey runKey;                                                                                    \
        RecordingApplication app(argc, argv);                                                                          \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
