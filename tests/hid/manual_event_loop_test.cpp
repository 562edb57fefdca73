#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "manual_event_loop.h"

namespace {

TEST(ManualEventLoop, RunPendingRunsInOrderIncludingCallsPostedMeanwhile)
{
    ManualEventLoop loop;
    std::string trace;
    loop.Post([&] {
        trace += 'a';
        loop.Post([&] { trace += 'c'; });
    });
    loop.Post([&] { trace += 'b'; });

    EXPECT_EQ(loop.RunPending(), 3);
    EXPECT_EQ(trace, "abc");
    EXPECT_EQ(loop.PendingCount(), 0u);
    EXPECT_EQ(loop.RunPending(), 0);
}

TEST(ManualEventLoop, CancelledCallbacksNeverRun)
{
    ManualEventLoop loop;
    std::string trace;
    HidEventLoop::Handle later = 0;
    loop.Post([&] {
        trace += 'a';
        loop.Cancel(later); // cancelled during RunPending, before its turn
    });
    later = loop.Post([&] { trace += 'x'; });
    const auto dropped = loop.Post([&] { trace += 'y'; });
    const auto watch = loop.WatchReadable(7, [&] { trace += 'w'; });
    const auto timer = loop.StartTimer(10, [&] { trace += 't'; });
    loop.Cancel(dropped);
    loop.Cancel(watch);
    loop.Cancel(timer);
    loop.Cancel(12345); // unknown: ignored

    loop.RunPending();
    loop.FireReadable(7);
    loop.AdvanceTime(100);
    EXPECT_EQ(trace, "a");
    EXPECT_EQ(loop.WatchCount(), 0u);
    EXPECT_EQ(loop.TimerCount(), 0u);
}

TEST(ManualEventLoop, TimersFireAsOftenAsTheyFellDueInTimeOrder)
{
    ManualEventLoop loop;
    std::string trace;
    loop.StartTimer(1000, [&] { trace += 'S'; });
    loop.StartTimer(400, [&] { trace += 'f'; });

    loop.AdvanceTime(999);
    EXPECT_EQ(trace, "ff"); // at 400 and 800
    loop.AdvanceTime(1);
    EXPECT_EQ(trace, "ffS");
    loop.AdvanceTime(1200); // 1200, 1600, 2000 (S first: started first), 2000
    EXPECT_EQ(trace, "ffSffSf");
}

TEST(ManualEventLoop, CallbacksMayCancelThemselvesAndEachOther)
{
    ManualEventLoop loop;
    int ticks = 0;
    int watched = 0;
    HidEventLoop::Handle timer = 0;
    timer = loop.StartTimer(10, [&] {
        if (++ticks == 2)
            loop.Cancel(timer);
    });
    HidEventLoop::Handle second = 0;
    loop.WatchReadable(3, [&] {
        ++watched;
        loop.Cancel(second);
    });
    second = loop.WatchReadable(3, [&] { watched += 100; });

    loop.AdvanceTime(100);
    loop.FireReadable(3);
    loop.FireReadable(4);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(watched, 1);
    EXPECT_EQ(loop.TimerCount(), 0u);
    EXPECT_EQ(loop.WatchCount(), 1u);
}

TEST(ManualEventLoop, PostIsSafeFromOtherThreads)
{
    ManualEventLoop loop;
    constexpr int kPerThread = 500;
    int ran = 0; // only the driving thread touches it
    std::vector<std::thread> posters;
    for (int t = 0; t < 2; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i)
                loop.Post([&] { ++ran; });
        });
    int total = 0;
    while (total < 2 * kPerThread)
        total += loop.RunPending();
    for (auto& poster : posters)
        poster.join();
    EXPECT_EQ(ran, 2 * kPerThread);
}

} // namespace
