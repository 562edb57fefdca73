#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "history_store.h"

// Merges minutes (or hours) into spans of a fixed length, each starting at a
// multiple of it since the epoch. Rows of each sensor come oldest first.
class MinuteSpanMerger {
public:
    explicit MinuteSpanMerger(std::int64_t spanMs);

    struct Figures {
        std::int64_t Samples = 0;
        int TempMin = 0, TempMax = 0;
        double TempSum = 0;
        int HumMin = 0, HumMax = 0;
        double HumSum = 0;
        double LevelOn = 0; // samples with the LEVEL output on
    };
    void Add(const std::string& sensor, std::int64_t startMs, const Figures& figures);
    // The spans, oldest first (sensors by name within a span).
    std::vector<StoredMinute> Finish();

private:
    struct Open {
        std::int64_t StartMs = 0;
        Figures Sum;
    };
    void Emit(const std::string& sensor, const Open& span);

    std::int64_t spanMs_;
    std::map<std::string, Open> open_;
    std::vector<StoredMinute> done_;
};
