/*
 * Runs jobs on one thread, started with the first Post, with at most one job waiting per kind; a
 * newer Post replaces the waiting job. Each Post takes a ticket from posted_. Run takes the lowest
 * kind waiting, runs it outside the lock, stores the result in done_ and queues TakeDone on the UI
 * thread. TakeDone delivers a result only if its ticket is still the newest posted of its kind.
 * Drop advances the ticket, so the result of a job already running is discarded.
 */
#include "history_worker.h"

#include <exception>
#include <utility>

#include <QLoggingCategory>
#include <QMetaObject>

#include "log_routing.h"

HistoryWorker::HistoryWorker(QObject* parent) : QObject(parent) { }

HistoryWorker::~HistoryWorker()
{
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock so the thread's wait predicate sees it; waiting jobs are discarded
        // unrun.
        stopping_ = true;
        for (std::optional<Waiting>& waiting : waiting_)
            waiting.reset();
    }
    wake_.notify_all();
    // Waits for the running job to finish before members go away.
    if (thread_.joinable())
        thread_.join();
    // Results queued to this object are dropped with it.
}

void HistoryWorker::Post(Kind kind, Job job)
{
    const auto index = static_cast<std::size_t>(kind);
    // No lock is needed here, since posted_ is touched only on the UI thread.
    const std::uint64_t ticket = ++posted_[index];
    {
        const std::lock_guard<std::mutex> hold(lock_);
        waiting_[index] = Waiting{std::move(job), ticket};
    }
    wake_.notify_one();
    // The job is stored before the thread starts, so its first wait finds it at once.
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
}

void HistoryWorker::Drop(Kind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    // Setting settled_ equal to a fresh ticket makes Pending false, and any result with an older
    // ticket fails the check in TakeDone.
    settled_[index] = ++posted_[index];
    const std::lock_guard<std::mutex> hold(lock_);
    waiting_[index].reset();
}

bool HistoryWorker::Pending(Kind kind) const noexcept
{
    const auto index = static_cast<std::size_t>(kind);
    return settled_[index] != posted_[index];
}

bool HistoryWorker::Pending() const noexcept
{
    for (std::size_t kind = 0; kind < kKinds; ++kind) {
        if (settled_[kind] != posted_[kind])
            return true;
    }
    return false;
}

void HistoryWorker::Run()
{
    for (;;) {
        std::size_t kind = 0;
        Waiting waiting;
        {
            std::unique_lock<std::mutex> hold(lock_);
            const auto next = [this, &kind] {
                // Lower index first: Range, then Days, Feed and Replay.
                for (kind = 0; kind < kKinds; ++kind) {
                    if (waiting_[kind])
                        return true;
                }
                return false;
            };
            wake_.wait(hold, [&] { return stopping_ || next(); });
            // Stopping wins over jobs still waiting.
            if (stopping_)
                return;
            waiting = std::move(*waiting_[kind]);
            waiting_[kind].reset();
        }
        Delivery delivery;
        try {
            // The job runs without the lock, so Post and Drop never wait on it.
            delivery = waiting.Work();
        } catch (const std::exception& error) {
            // Nothing to show for it; the window keeps what it showed.
            qCWarning(LogCategory(LogSource::Window), "history: %s", error.what());
        }
        {
            const std::lock_guard<std::mutex> hold(lock_);
            // A failed job still records a Done with an empty delivery, so its ticket settles and
            // Pending clears.
            done_.push_back({kind, waiting.Ticket, std::move(delivery)});
        }
        // Queued, so TakeDone runs on the UI thread. One call may take several results, and later
        // calls may find nothing.
        QMetaObject::invokeMethod(this, &HistoryWorker::TakeDone, Qt::QueuedConnection);
    }
}

void HistoryWorker::TakeDone()
{
    std::vector<Done> done;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // Swapped out under the lock and delivered outside it, so a delivery may itself Post.
        done.swap(done_);
    }
    for (const Done& one : done) {
        // A later job of this kind was posted: its result is the one wanted.
        if (one.Ticket != posted_[one.Kind])
            continue;
        // With tickets 1 and 2 posted, result 1 is skipped and Pending stays true until result 2
        // arrives.
        settled_[one.Kind] = one.Ticket;
        if (one.Result)
            one.Result();
    }
}
