#include "process_figures.h"

#include <pthread.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <cstddef>
#define SOTRA_SANITIZED_ALLOCATOR 1
// The sanitizer runtime's own count (sanitizer/allocator_interface.h, which
// GCC does not install).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// "VmRSS:     1234 kB" and "Threads:   2" from /proc/self/status.
void ReadStatus(ProcessFigures& figures)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        if (name == "VmRSS:")
            status >> figures.RssKiB;
        else if (name == "Threads:")
            status >> figures.Threads;
        status.ignore(4096, '\n');
    }
}

int CountOpenFds()
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
        ++count;
    // The listing's own descriptor was open while it ran.
    return count > 0 ? count - 1 : 0;
}

} // namespace

ProcessFigures ReadProcessFigures()
{
    ProcessFigures figures;
    ReadStatus(figures);
    figures.OpenFds = CountOpenFds();
#ifdef SOTRA_SANITIZED_ALLOCATOR
    figures.HeapBytes = static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    figures.HeapBytes = static_cast<std::int64_t>(mallinfo2().uordblks);
#endif
    return figures;
}

bool SanitizedAllocator() noexcept
{
#ifdef SOTRA_SANITIZED_ALLOCATOR
    return true;
#else
    return false;
#endif
}

std::int64_t ThreadCpuNs(std::thread::native_handle_type thread)
{
    clockid_t clock{};
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return -1;
    timespec used{};
    if (clock_gettime(clock, &used) != 0)
        return -1;
    return static_cast<std::int64_t>(used.tv_sec) * 1'000'000'000 + used.tv_nsec;
}
