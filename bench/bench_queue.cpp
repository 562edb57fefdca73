// The ring queue as its users drive it: every push or pop, and the copy of
// the record into or out of the slot, under the link's DeviceLock.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "auto_lock.h"
#include "base_cmd.h"
#include "critical_section.h"
#include "ringed_queue.h"

namespace {

using CmdQueue = RingedQueueT<sBaseCmd, sBaseCmd*>;

void PushRecord(MCriticalSection& deviceLock, CmdQueue& queue, const sBaseCmd& record)
{
    MAutoLock lock(deviceLock);
    if (sBaseCmd* slot = queue.Push())
        *slot = record;
}

void BM_PushPopPair(benchmark::State& state)
{
    MCriticalSection deviceLock;
    CmdQueue queue;
    queue.Resize(1024);
    sBaseCmd record;
    record.ComID = kComStatus;
    for (auto _ : state) {
        PushRecord(deviceLock, queue, record);
        sBaseCmd copy;
        {
            MAutoLock lock(deviceLock);
            if (queue.Count.load() > 0) {
                if (const sBaseCmd* slot = queue.Pop())
                    copy = *slot;
            }
        }
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PushPopPair);

// Pushes with nobody popping: every 1023 pushes the backlog is dropped.
void BM_PushToOverflow(benchmark::State& state)
{
    MCriticalSection deviceLock;
    CmdQueue queue;
    queue.Resize(static_cast<std::int32_t>(state.range(0)));
    sBaseCmd record;
    record.ComID = kComSettings;
    for (auto _ : state) {
        PushRecord(deviceLock, queue, record);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["count_at_end"] = queue.Count.load();
}
BENCHMARK(BM_PushToOverflow)->Arg(5)->Arg(1024);

} // namespace
