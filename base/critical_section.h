#pragma once

#include <mutex>

// A re-entrant lock: the thread that holds it may take it again and must
// release it as often. DeviceLock and the thread list lock are of this kind.
class MCriticalSection {
public:
    MCriticalSection() = default;
    MCriticalSection(const MCriticalSection&) = delete;
    MCriticalSection& operator=(const MCriticalSection&) = delete;

    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }
    bool TryEnter() { return mutex_.try_lock(); }

    // Standard Lockable names, so std::scoped_lock and friends work too.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex mutex_;
};
