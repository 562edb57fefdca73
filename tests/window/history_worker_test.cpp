// The history window's worker thread: a job runs off the UI thread and its
// result is taken on it; a result for what is no longer asked is dropped.

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "history_worker.h"
#include "test_application.h"

namespace {
using Kind = HistoryWorker::Kind;

// Holds a job until the test lets it go.
class Gate {
public:
    void Wait()
    {
        std::unique_lock<std::mutex> hold(lock_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(hold, [this] { return open_; });
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return entered_; });
    }
    void Open()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};
} // namespace

class HistoryWorkerTest : public QObject {
    Q_OBJECT

private slots:
    void jobRunsOffTheUiThreadItsResultOnIt();
    void onlyTheNewestJobOfAKindIsTaken();
    void aDroppedJobGivesNothing();
    void kindsDoNotSupersedeEachOther();
    void endingWaitsForTheJobRunning();
};

void HistoryWorkerTest::jobRunsOffTheUiThreadItsResultOnIt()
{
    HistoryWorker worker;
    const std::thread::id ui = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread::id takenOn;
    worker.Post(Kind::Replay, [&ranOn, &takenOn] {
        ranOn = std::this_thread::get_id();
        return [&takenOn] { takenOn = std::this_thread::get_id(); };
    });
    QVERIFY(worker.Pending(Kind::Replay));
    QTRY_VERIFY(!worker.Pending());
    QVERIFY(ranOn != ui);
    QVERIFY(ranOn != std::thread::id());
    QCOMPARE(takenOn, ui);
}

void HistoryWorkerTest::onlyTheNewestJobOfAKindIsTaken()
{
    // The first held while three more come: the second and the third are
    // replaced before they run, the first's result is for what is no
    // longer asked.
    HistoryWorker worker;
    Gate gate;
    std::mutex ranLock;
    std::vector<int> ran;
    std::vector<int> taken;
    const auto job = [&](int which) {
        return [&, which] {
            if (which == 1)
                gate.Wait();
            {
                const std::lock_guard<std::mutex> hold(ranLock);
                ran.push_back(which);
            }
            return [&taken, which] { taken.push_back(which); };
        };
    };
    worker.Post(Kind::Feed, job(1));
    gate.WaitEntered();
    for (int which = 2; which <= 4; ++which)
        worker.Post(Kind::Feed, job(which));
    gate.Open();
    QTRY_VERIFY(!worker.Pending(Kind::Feed));
    QCoreApplication::processEvents();
    QCOMPARE(taken, std::vector<int>{4});
    const std::lock_guard<std::mutex> hold(ranLock);
    QCOMPARE(ran, (std::vector<int>{1, 4}));
}

void HistoryWorkerTest::aDroppedJobGivesNothing()
{
    HistoryWorker worker;
    Gate gate;
    bool taken = false;
    worker.Post(Kind::Feed, [&gate, &taken] {
        gate.Wait();
        return [&taken] { taken = true; };
    });
    gate.WaitEntered();
    worker.Drop(Kind::Feed);
    QVERIFY(!worker.Pending());
    gate.Open();
    // A job of another kind after it: once its result is in, the dropped
    // one's has been handed over too.
    bool after = false;
    worker.Post(Kind::Range, [&after] { return [&after] { after = true; }; });
    QTRY_VERIFY(after);
    QVERIFY(!taken);
}

void HistoryWorkerTest::kindsDoNotSupersedeEachOther()
{
    HistoryWorker worker;
    std::vector<Kind> taken;
    for (const Kind kind : {Kind::Range, Kind::Feed, Kind::Replay})
        worker.Post(kind, [&taken, kind] { return [&taken, kind] { taken.push_back(kind); }; });
    QTRY_VERIFY(!worker.Pending());
    QCOMPARE(taken.size(), std::size_t{3});
}

void HistoryWorkerTest::endingWaitsForTheJobRunning()
{
    // The job's data lives as long as the worker's end waits for it.
    Gate gate;
    bool finished = false;
    {
        HistoryWorker worker;
        worker.Post(Kind::Range, [&gate, &finished] {
            gate.Wait();
            finished = true;
            return HistoryWorker::Delivery();
        });
        gate.WaitEntered();
        std::thread opener([&gate] { gate.Open(); });
        opener.detach();
    }
    QVERIFY(finished);
}

SOTRA_WINDOW_TEST_MAIN(HistoryWorkerTest)
#include "history_worker_test.moc"
