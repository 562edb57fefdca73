#pragma once

#include <cstdint>

#include "counting_backend.h"
#include "process_figures.h"

class MJvUSB;

// What the link holds and what the process holds, at one moment of a run.
struct LinkFigures {
    int Devices = 0; // listed by the link's HID controller
    int Handles = 0; // open device handles
    int LinkThreads = 0; // listed by the link's thread manager
    ProcessFigures Process;
};

// Read on the UI thread.
LinkFigures ReadLinkFigures(MJvUSB& link, const CountingBackend& backend);

void PrintFigures(const char* when, const LinkFigures& figures);

// Compares the end of a run with its start and prints the verdict: the counts
// must be equal, the heap within heapSlackBytes and (without a sanitizer's
// allocator) the RSS within rssSlackKiB. True when flat.
bool JudgeFlat(const LinkFigures& start, const LinkFigures& end, std::int64_t heapSlackBytes, std::int64_t rssSlackKiB);
