#pragma once

#include <cstdint>
#include <string>
#include <thread>

// What a long run of the link must leave as it found it, read from the
// process itself (Linux /proc and the allocator).
struct ProcessFigures {
    std::int64_t RssKiB = 0;
    std::int64_t HeapBytes = 0; // in use by the program, the allocator's own reckoning
    int Threads = 0; // the process's, as the kernel counts them
    int OpenFds = 0;
};

ProcessFigures ReadProcessFigures();

// True in a build whose allocator is a sanitizer's: its RSS holds the
// sanitizer's quarantine and shadow memory, so only the heap figure says
// anything about what the program keeps.
bool SanitizedAllocator() noexcept;

// CPU time a thread of this process has used so far, in nanoseconds; -1
// when the system does not say.
std::int64_t ThreadCpuNs(std::thread::native_handle_type thread);
