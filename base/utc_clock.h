#pragma once

#include <chrono>
#include <cstdint>

// The wall clock as every layer reads it: UTC, ms since the epoch. Code that
// must be tested against a clock takes it injected and defaults to this.
inline std::int64_t UtcNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
