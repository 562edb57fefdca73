#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "link_timing.h"
#include "rushed_link_timing.h"

// A clock that moves only when paused or told to: for a link whose worker the
// test drives on its own thread. Not thread-safe.
class FakeLinkTiming final : public LinkTiming {
public:
    double Now() override { return nowUs_; }
    void Pause(int ms, const StopSignal* stop) override
    {
        Pauses.push_back(ms);
        nowUs_ += ms * 1000.0;
        if (OnPause)
            OnPause(ms, stop);
    }

    void SetNowMs(std::uint64_t ms) { nowUs_ = static_cast<double>(ms) * 1000.0; }
    double NowMs() const { return nowUs_ / 1000.0; }
    int PauseCount(int ms) const
    {
        int n = 0;
        for (int pause : Pauses)
            n += pause == ms ? 1 : 0;
        return n;
    }

    std::vector<int> Pauses;
    std::function<void(int ms, const StopSignal* stop)> OnPause;

private:
    double nowUs_ = 0.0;
};

