#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "application.h"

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

// What the window writes to QSettings (the last folder of a file dialog,
// the names, the alarms) goes to a folder of the test's own, never the user's
// settings or registry; a test may name another folder.
inline void KeepSettingsIn(const QTemporaryDir& folder)
{
#ifdef _WIN32
    QSettings::setDefaultFormat(QSettings::IniFormat);
#endif
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder.path());
}

// Runs a Qt Test class inside a RecordingApplication.
#define SOTRA_WINDOW_TEST_MAIN(TestClass)                                                                              \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        const QTemporaryDir settingsFolder;                                                                            \
        KeepSettingsIn(settingsFolder);                                                                                \
        RecordingApplication app(argc, argv);                                                                          \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
