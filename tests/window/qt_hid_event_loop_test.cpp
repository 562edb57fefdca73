// QtHidEventLoop: the HID layer's posted calls, watches and timers on Qt's
// event loop.

#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "qt_hid_event_loop.h"
#include "test_application.h"

namespace {
#ifndef _WIN32
// A pipe with one byte waiting, so its read end is readable.
class ReadablePipe {
public:
    ReadablePipe()
    {
        if (::pipe(fds_) == 0)
            Ok = ::write(fds_[1], "x", 1) == 1;
    }
    ~ReadablePipe()
    {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    ReadablePipe(const ReadablePipe&) = delete;
    ReadablePipe& operator=(const ReadablePipe&) = delete;

    HidEventLoop::NativeDescriptor ReadEnd() const { return fds_[0]; }
    bool Ok = false;

private:
    int fds_[2] = {-1, -1};
};
#endif
} // namespace

class QtHidEventLoopTest : public QObject {
    Q_OBJECT

private slots:
    void postFromAnotherThreadRunsOnTheLoopsThreadOnce();
    void timerRepeatsUntilItCancelsItself();
    void watchRunsWhileReadable();
    void cancelledCallbacksNeverRun_data();
    void cancelledCallbacksNeverRun();
    void destroyingTheLoopDropsPendingCalls();
};

void QtHidEventLoopTest::postFromAnotherThreadRunsOnTheLoopsThreadOnce()
{
    QtHidEventLoop loop;
    std::atomic<int> runs{0};
    QThread* ranOn = nullptr;
    std::thread poster([&] {
        loop.Post([&] {
            ranOn = QThread::currentThread();
            ++runs;
        });
    });
    poster.join();
    QTRY_COMPARE(runs.load(), 1);
    QCOMPARE(ranOn, QThread::currentThread());

    bool marker = false; // runs after anything posted before it
    loop.Post([&marker] { marker = true; });
    QTRY_VERIFY(marker);
    QCOMPARE(runs.load(), 1);
}

void QtHidEventLoopTest::timerRepeatsUntilItCancelsItself()
{
    QtHidEventLoop loop;
    int fired = 0;
    HidEventLoop::Handle handle = 0;
    handle = loop.StartTimer(1, [&] {
        if (++fired == 3)
            loop.Cancel(handle);
    });
    QVERIFY(handle != 0);
    QTRY_COMPARE(fired, 3);

    int sentinel = 0; // a second timer of the same interval goes on
    const HidEventLoop::Handle other = loop.StartTimer(1, [&sentinel] { ++sentinel; });
    QTRY_VERIFY(sentinel >= 3);
    loop.Cancel(other);
    QCOMPARE(fired, 3);
}

void QtHidEventLoopTest::watchRunsWhileReadable()
{
#ifdef _WIN32
    QSKIP("pipes are not sockets on Windows");
#else
    QtHidEventLoop loop;
    ReadablePipe pipe;
    QVERIFY(pipe.Ok);
    int fired = 0;
    const HidEventLoop::Handle handle = loop.WatchReadable(pipe.ReadEnd(), [&] {
        char byte = 0;
        QCOMPARE(::read(static_cast<int>(pipe.ReadEnd()), &byte, 1), ssize_t{1});
        ++fired;
    });
    QTRY_COMPARE(fired, 1);
    loop.Cancel(handle);
#endif
}

void QtHidEventLoopTest::cancelledCallbacksNeverRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("posted call") << "post";
    QTest::newRow("timer") << "timer";
#ifndef _WIN32
    QTest::newRow("watch") << "watch";
#endif
}

void QtHidEventLoopTest::cancelledCallbacksNeverRun()
{
    QFETCH(QString, kind);

    QtHidEventLoop loop;
    bool cancelledRan = false;
    int sentinelRuns = 0;
    const auto cancelled = [&cancelledRan] { cancelledRan = true; };
    const auto sentinel = [&sentinelRuns] { ++sentinelRuns; };
    // Each sentinel is of the same kind as the cancelled callback and made
    // after it, so by the time it has run the cancelled one would have too.
#ifndef _WIN32
    ReadablePipe first, second;
#endif
    if (kind == QLatin1String("post")) {
        loop.Cancel(loop.Post(cancelled));
        loop.Post(sentinel);
        loop.Post(sentinel);
    } else if (kind == QLatin1String("timer")) {
        loop.Cancel(loop.StartTimer(1, cancelled));
        loop.StartTimer(1, sentinel);
#ifndef _WIN32
    } else {
        loop.Cancel(loop.WatchReadable(first.ReadEnd(), cancelled));
        loop.WatchReadable(second.ReadEnd(), sentinel); // never drained: fires again and again
#endif
    }
    QTRY_VERIFY(sentinelRuns >= 2);
    QVERIFY(!cancelledRan);
    loop.Cancel(12345); // an unknown handle is ignored
}

void QtHidEventLoopTest::destroyingTheLoopDropsPendingCalls()
{
    bool ran = false;
    {
        QtHidEventLoop loop;
        loop.Post([&ran] { ran = true; });
    }
    bool marker = false;
    QMetaObject::invokeMethod(
        this, [&marker] { marker = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(marker);
    QVERIFY(!ran);
}

SOTRA_WINDOW_TEST_MAIN(QtHidEventLoopTest)
#include "qt_hid_event_loop_test.moc"
