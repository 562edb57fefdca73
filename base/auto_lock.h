#pragma once

#include "critical_section.h"

// Holds an MCriticalSection for the scope it lives in, also when an
// exception passes through.
class MAutoLock {
public:
    explicit MAutoLock(MCriticalSection& section) : section_(section) { section_.Enter(); }
    ~MAutoLock() { section_.Leave(); }
    MAutoLock(const MAutoLock&) = delete;
    MAutoLock& operator=(const MAutoLock&) = delete;

private:
    MCriticalSection& section_;
};
