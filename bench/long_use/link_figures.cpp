#include "link_figures.h"

#include <cstdio>

#include "usb_link.h"

LinkFigures ReadLinkFigures(MJvUSB& link, const CountingBackend& backend)
{
    LinkFigures figures;
    figures.Devices = link.Controller().Count();
    figures.Handles = backend.OpenHandles();
    figures.LinkThreads = link.Threads().Count();
    figures.Process = ReadProcessFigures();
    return figures;
}

void PrintFigures(const char* when, const LinkFigures& f)
{
    std::printf("%-8s devices %d  handles %d  link threads %d  process threads %d  fds %d  RSS %lld KiB  "
                "heap %lld B\n",
        when, f.Devices, f.Handles, f.LinkThreads, f.Process.Threads, f.Process.OpenFds,
        static_cast<long long>(f.Process.RssKiB), static_cast<long long>(f.Process.HeapBytes));
}

bool JudgeFlat(const LinkFigures& start, const LinkFigures& end, std::int64_t heapSlackBytes, std::int64_t rssSlackKiB)
{
    bool flat = true;
    const auto same = [&flat](const char* what, long long before, long long after) {
        if (before != after) {
            std::printf("NOT FLAT: %s %lld at the start, %lld at the end\n", what, before, after);
            flat = false;
        }
    };
    same("devices", start.Devices, end.Devices);
    same("open handles", start.Handles, end.Handles);
    same("link threads", start.LinkThreads, end.LinkThreads);
    same("process threads", start.Process.Threads, end.Process.Threads);
    same("open fds", start.Process.OpenFds, end.Process.OpenFds);
    const std::int64_t heapGrowth = end.Process.HeapBytes - start.Process.HeapBytes;
    if (heapGrowth > heapSlackBytes) {
        std::printf("NOT FLAT: the heap grew by %lld B (allowed %lld B)\n", static_cast<long long>(heapGrowth),
            static_cast<long long>(heapSlackBytes));
        flat = false;
    }
    const std::int64_t rssGrowth = end.Process.RssKiB - start.Process.RssKiB;
    if (SanitizedAllocator()) {
        std::printf("RSS grew by %lld KiB (not judged: the sanitizer's quarantine and shadow memory)\n",
            static_cast<long long>(rssGrowth));
    } else if (rssGrowth > rssSlackKiB) {
        std::printf("NOT FLAT: RSS grew by %lld KiB (allowed %lld KiB)\n", static_cast<long long>(rssGrowth),
            static_cast<long long>(rssSlackKiB));
        flat = false;
    }
    if (flat) {
        std::printf("flat: counts equal, heap %+lld B, RSS %+lld KiB\n", static_cast<long long>(heapGrowth),
            static_cast<long long>(rssGrowth));
    }
    return flat;
}
