#pragma once

#include <exception>

#include <QApplication>
#include <QString>

// The application object. An exception that escapes an event handler while
// the event loop runs (a tick, a click, a device event) is shown in the error
// box and the loop goes on. Where no display can be had, the program says so
// and ends with status 1 (platform_start.h). It gives the program its icon (each size read
// when first shown) and makes the window's font every widget's default.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error box for a caught exception; nullptr stands for a thrown
    // value that is not a std::exception, which gets an empty text.
    void ShowException(const std::exception* error);
    // Shows the error box for the exception being handled: call it from a
    // catch block.
    void ShowCurrentException();

    // The error box's caption: the executable's file name up to its first
    // full stop, every character after the first in lower case.
    static QString TitleFor(const QString& executableFileName);
    QString Title() const;
    // The error box's text: the message with a full stop added when its last
    // character's code is above that of '.'.
    static QString ErrorText(const QString& message);

protected:
    // Puts the box up (modal, error icon, one OK button). Tests override it.
    virtual void PresentError(const QString& title, const QString& text);
};
