#pragma once

// What the floors of the application benchmark share with the demo: its
// options (--bench-report, --quit-after MS) and its "bench: <event>
// <microseconds since the epoch> <microseconds of CPU time used>" lines on
// stderr.

#include <chrono>
#include <cstdio>
#include <ctime>

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace bench {

inline void Report(const char* event)
{
    const auto now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    const auto cpu = static_cast<long long>(static_cast<double>(std::clock()) * 1e6 / CLOCKS_PER_SEC);
    std::fprintf(stderr, "bench: %s %lld %lld\n", event, static_cast<long long>(now.count()), cpu);
    std::fflush(stderr);
}

// Reports the first frame once it is on the screen.
class FirstFrameReport : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, this, [] { Report("first-frame"); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool painted_ = false;
};

// Parses the options, builds the window with `make` (a callable returning
// the window as a std::unique_ptr<QWidget>), shows it and runs the loop.
template <typename MakeWindow> int Run(int argc, char** argv, const char* description, MakeWindow make)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description));
    parser.addHelpOption();
    const QCommandLineOption benchReport(
        QStringLiteral("bench-report"), QStringLiteral("Print timestamps of start, first frame and close."));
    const QCommandLineOption quitAfter(
        QStringLiteral("quit-after"), QStringLiteral("Close after MS milliseconds."), QStringLiteral("MS"));
    parser.addOption(benchReport);
    parser.addOption(quitAfter);
    parser.process(app);
    const bool report = parser.isSet(benchReport);
    if (report)
        Report("start");

    const auto window = make();
    FirstFrameReport frames;
    if (report)
        window->installEventFilter(&frames);
    if (parser.isSet(quitAfter)) {
        QTimer::singleShot(parser.value(quitAfter).toInt(), window.get(), [&window, report] {
            if (report)
                Report("closing");
            window->close();
        });
    }
    window->show();
    const int result = app.exec();
    if (report)
        Report("closed");
    return result;
}

} // namespace bench
