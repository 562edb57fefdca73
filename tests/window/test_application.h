#pragma once

#include <QString>
#include <QStringList>
#include <QTest>

#include "application.h"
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

// Runs a Qt Test class inside a RecordingApplication, with settings and user
// folders of its own.
#define SOTRA_WINDOW_TEST_MAIN(TestClass)                                                                              \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        const PrivateUserFolders folders;                                                                              \
        RecordingApplication app(argc, argv);                                                                          \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
