#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "auto_lock.h"
#include "log_capture.h"
#include "thread_manager.h"

namespace {

using namespace std::chrono_literals;

// A routine's view of the test: it counts runs and, when told to, holds on
// until released.
// (A condition variable, not std::atomic::wait, which can miss a notify
// with MinGW's GCC 12.)
struct RoutineState {
    std::atomic<int> Runs{0};
    std::atomic<bool> Hold{false};
    std::atomic<bool> Returned{false};
    std::mutex Lock;
    std::condition_variable Signal;
    bool Released = false;
};

std::int32_t CountingRoutine(void* arg)
{
    auto& state = *static_cast<RoutineState*>(arg);
    state.Runs.fetch_add(1);
    if (state.Hold.load()) {
        std::unique_lock<std::mutex> lock(state.Lock);
        state.Signal.wait(lock, [&state] { return state.Released; });
    }
    state.Returned.store(true);
    return 0;
}

void Release(RoutineState& state)
{
    std::lock_guard<std::mutex> lock(state.Lock);
    state.Released = true;
    state.Signal.notify_all();
}

bool FirstFinished(ThreadManager& manager)
{
    MAutoLock lock(manager.ListLock);
    return manager.ThreadList.Count > 0 && manager.ThreadList.Items[0]->Finished.load();
}

TEST(ThreadManagerTest, StartThreadReapsFinishedThreadsFirst)
{
    ThreadManager manager;
    RoutineState quick;
    RoutineState held;
    held.Hold = true;
    ASSERT_NE(manager.StartThread(&quick, CountingRoutine, false), std::thread::id());
    while (!FirstFinished(manager))
        std::this_thread::yield();

    manager.StartThread(&held, CountingRoutine, false);

    EXPECT_EQ(manager.Count(), 1); // the finished one was dropped
    Release(held);
    manager.TerminateAll();
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(quick.Runs.load(), 1);
    EXPECT_EQ(held.Runs.load(), 1);
}

TEST(ThreadManagerTest, ThreadEndingWithinTheGracePeriodIsNotLogged)
{
    LogCapture log;
    RoutineState state;
    state.Hold = true;
    // A grace period no thread here comes near, so the outcome does not
    // depend on how busy the machine is.
    ThreadManager manager(std::chrono::hours(1));
    manager.StartThread(&state, CountingRoutine, false);
    Release(state);

    manager.TerminateAll();

    EXPECT_TRUE(state.Returned.load());
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(ThreadManagerTest, SlowThreadIsLoggedThenWaitedForNotKilled)
{
    LogCapture log;
    RoutineState state;
    state.Hold = true;
    // The thread may end only once the overrun has been logged: it cannot
    // have been waited for before, nor cut off after.
    log.SetOnLine([&state](const LogLine&) { Release(state); });
    ThreadManager manager(0ms);
    manager.StartThread(&state, CountingRoutine, false);

    manager.TerminateAll();

    EXPECT_TRUE(state.Returned.load());
    EXPECT_EQ(manager.Count(), 0);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Text, "Thread did not end within 0 ms; waiting for it");
    EXPECT_EQ(lines[0].Level, kLogError);
    EXPECT_EQ(lines[0].Source, LogSource::Link);
}

TEST(ThreadManagerTest, SuspendedThreadRunsOnlyWhenResumed)
{
    ThreadManager manager(std::chrono::hours(1));
    RoutineState resumed;
    RoutineState never;
    const std::thread::id id = manager.StartThread(&resumed, CountingRoutine, true);
    manager.StartThread(&never, CountingRoutine, true);
    EXPECT_EQ(resumed.Runs.load(), 0);

    EXPECT_TRUE(manager.ResumeThread(id));
    EXPECT_FALSE(manager.ResumeThread(id)); // runs already
    manager.TerminateAll();

    EXPECT_EQ(resumed.Runs.load(), 1);
    EXPECT_EQ(never.Runs.load(), 0); // ended without running its routine
    EXPECT_EQ(manager.Count(), 0);
}

TEST(ThreadManagerTest, DestructorEndsListedThreads)
{
    RoutineState state;
    {
        ThreadManager manager(std::chrono::hours(1));
        manager.StartThread(&state, CountingRoutine, false);
    }
    EXPECT_TRUE(state.Returned.load());
}

} // namespace
