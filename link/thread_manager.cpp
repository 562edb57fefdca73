#include "thread_manager.h"

#include <system_error>

#include "auto_lock.h"
#include "log.h"

ThreadManager::ThreadManager(std::chrono::milliseconds gracePeriod) noexcept : gracePeriod_(gracePeriod) { }

ThreadManager::~ThreadManager()
{
    TerminateAll();
    ThreadList.Clear();
}

std::thread::id ThreadManager::StartThread(void* arg, MThreadRoutine routine, bool suspended)
{
    MAutoLock lock(ListLock);
    ReapFinished();
    if (!ThreadList.Resize(ThreadList.Count + 1))
        return {};
    MThread& record = *ThreadList.Items[ThreadList.Count - 1];
    record.Arg = arg;
    record.Routine = routine;
    record.Suspended = suspended;
    record.Finished.store(false);
    record.StartGate.store(suspended ? MThread::Gate::Waiting : MThread::Gate::Run);
    try {
        record.Handle = std::thread([this, &record] { RunThread(record); });
        record.ThreadId = record.Handle.get_id();
    } catch (const std::system_error&) {
        // No thread: the record stays listed without a handle until
        // TerminateAll drops it.
    }
    return record.ThreadId;
}

bool ThreadManager::ResumeThread(std::thread::id id)
{
    MAutoLock lock(ListLock);
    for (std::int32_t i = 0; i < ThreadList.Count; ++i) {
        MThread& record = *ThreadList.Items[i];
        if (record.ThreadId != id || !record.Handle.joinable())
            continue;
        auto waiting = MThread::Gate::Waiting;
        if (!record.StartGate.compare_exchange_strong(waiting, MThread::Gate::Run))
            return false;
        OpenGate();
        return true;
    }
    return false;
}

void ThreadManager::ReapFinished()
{
    MAutoLock lock(ListLock);
    std::int32_t i = 0;
    while (i < ThreadList.Count) {
        MThread* record = ThreadList.Items[i];
        if (!record->Finished.load()) {
            ++i;
            continue;
        }
        // The routine has returned; the join only waits for the thread's exit.
        if (record->Handle.joinable())
            record->Handle.join();
        ThreadList.Remove(record);
    }
}

void ThreadManager::TerminateAll()
{
    MAutoLock lock(ListLock);
    while (ThreadList.Count > 0) {
        MThread* record = ThreadList.Items[0];
        EndThread(*record);
        ThreadList.Remove(record);
    }
}

std::int32_t ThreadManager::Count()
{
    MAutoLock lock(ListLock);
    return ThreadList.Count;
}

void ThreadManager::RunThread(MThread& record)
{
    if (record.Suspended) {
        std::unique_lock<std::mutex> lock(finishedLock_);
        finishedSignal_.wait(lock, [&record] { return record.StartGate.load() != MThread::Gate::Waiting; });
    }
    if (record.StartGate.load() == MThread::Gate::Run)
        record.Routine(record.Arg);
    std::lock_guard<std::mutex> lock(finishedLock_);
    record.Finished.store(true);
    finishedSignal_.notify_all();
}

void ThreadManager::EndThread(MThread& record)
{
    if (!record.Handle.joinable())
        return;
    auto waiting = MThread::Gate::Waiting;
    if (record.StartGate.compare_exchange_strong(waiting, MThread::Gate::Cancelled))
        OpenGate();
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(finishedLock_);
        ended = finishedSignal_.wait_for(lock, gracePeriod_, [&record] { return record.Finished.load(); });
    }
    if (!ended) {
        LogMessage(u"Thread did not end within " + MString(static_cast<std::int64_t>(gracePeriod_.count())) +
                MString(u" ms; waiting for it"),
            kLogError, LogSource::Link);
    }
    record.Handle.join();
}

void ThreadManager::OpenGate()
{
    // A condition variable, not std::atomic::wait: MinGW's GCC 12 builds that
    // on a waiter pool that can miss a notify, leaving the thread asleep. The
    // lock orders the gate's change before a waiter's check or after its sleep.
    std::lock_guard<std::mutex> lock(finishedLock_);
    finishedSignal_.notify_all();
}
