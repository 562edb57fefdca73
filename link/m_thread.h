#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// Routine of a thread: its result is the thread's exit code.
using MThreadRoutine = std::int32_t (*)(void* arg);

// One thread started by ThreadManager. The manager's list owns the record;
// the thread itself only reads it, waits at StartGate when suspended, and
// sets Finished, after which it touches the record no more.
struct MThread {
    // What a suspended thread waits for before it runs its routine (through
    // the manager's lock and signal).
    enum class Gate : std::uint8_t { Waiting, Run, Cancelled };

    std::thread Handle; // not joinable when the thread could not be made
    void* Arg = nullptr;
    std::thread::id ThreadId;
    MThreadRoutine Routine = nullptr;
    bool Suspended = false;
    std::atomic<bool> Finished{false};

    std::atomic<Gate> StartGate{Gate::Run};
};
