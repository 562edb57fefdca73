// An empty window of the monitor's size: what any Qt 6 Widgets program costs
// to start and to keep. Takes the demo's benchmarking options.

#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
void Report(const char* event)
{
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::fprintf(stderr, "bench: %s %lld\n", event, static_cast<long long>(now.count()));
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
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("An empty window of the monitor's size, for benchmarking."));
    parser.addHelpOption();
    const QCommandLineOption benchReport(QStringLiteral("bench-report"),
                                         QStringLiteral("Print timestamps of start, first frame and close."));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"), QStringLiteral("Close after MS milliseconds."),
                                       QStringLiteral("MS"));
    parser.addOption(benchReport);
    parser.addOption(quitAfter);
    parser.process(app);
    const bool report = parser.isSet(benchReport);
    if (report)
        Report("start");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Sotra Monitor"));
    window.setFixedSize(383, 246);
    FirstFrameReport frames;
    if (report)
        window.installEventFilter(&frames);
    if (parser.isSet(quitAfter)) {
        QTimer::singleShot(parser.value(quitAfter).toInt(), &window, [&window, report] {
            if (report)
                Report("closing");
            window.close();
        });
    }
    window.show();
    const int result = app.exec();
    if (report)
        Report("closed");
    return result;
}
