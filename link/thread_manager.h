#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "critical_section.h"
#include "m_thread.h"
#include "object_factory.h"

// Starts threads, keeps one MThread record per thread, and ends them.
//
// No thread is ever killed: there is no safe way to force a thread to end
// (it may hold a lock or be inside the HID layer). Ending a thread means
// asking its routine to return (the link sets Stopping) and joining it; a
// thread that takes longer than the grace period is logged and still waited
// for.
class ThreadManager {
public:
    static constexpr std::chrono::milliseconds kGracePeriod{100};

    explicit ThreadManager(std::chrono::milliseconds gracePeriod = kGracePeriod) noexcept;
    // Ends every thread still listed, as TerminateAll does.
    ~ThreadManager();
    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

    // Drops finished threads, then starts routine(arg) on a new thread. A
    // suspended thread runs its routine only after ResumeThread. Returns the
    // thread's id, or a default id when no thread could be made (its record
    // then stays listed until TerminateAll drops it).
    std::thread::id StartThread(void* arg, MThreadRoutine routine, bool suspended);
    // Lets a suspended thread run its routine. False if no such thread waits.
    bool ResumeThread(std::thread::id id);
    // Joins and drops the records of threads whose routine has returned.
    void ReapFinished();
    // Ends every listed thread in the order started: waits for each, logging
    // once at level 1 when it is still running after the grace period. A
    // suspended thread that never ran ends without running its routine.
    void TerminateAll();

    // Threads listed (started and not yet dropped).
    std::int32_t Count();

    MCriticalSection ListLock;
    ObjectFactoryT<MThread, MThread*, MThread**> ThreadList;

private:
    void RunThread(MThread& record);
    void EndThread(MThread& record);
    // Wakes the threads waiting at their StartGate, after it changed.
    void OpenGate();

    std::chrono::milliseconds gracePeriod_;
    // Threads announce Finished under this, and a changed StartGate is
    // announced under it, so a waiter cannot miss either.
    std::mutex finishedLock_;
    std::condition_variable finishedSignal_;
};
