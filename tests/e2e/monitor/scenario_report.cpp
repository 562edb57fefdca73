#include "scenario_report.h"

#include <chrono>
#include <cstdio>
#include <utility>

namespace {
// Seconds since the program started, to see where a slow run spends time.
double Elapsed()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

ScenarioReport::ScenarioReport(std::string id, std::string what) : id_(std::move(id)), what_(std::move(what))
{
    std::fprintf(stderr, "-- [%6.2f] scenario %s: %s\n", Elapsed(), id_.c_str(), what_.c_str());
}

bool ScenarioReport::Check(bool ok, const std::string& problem)
{
    if (!ok) {
        problems_.push_back(problem);
        std::fprintf(stderr, "   [%6.2f] problem: %s\n", Elapsed(), problem.c_str());
    }
    return ok;
}

void ScenarioReport::Step(const std::string& note) const
{
    std::fprintf(stderr, "   [%6.2f] step %s: %s\n", Elapsed(), id_.c_str(), note.c_str());
}

bool ScenarioReport::Finish()
{
    if (finished_)
        return Passed();
    finished_ = true;
    std::fprintf(stderr, "   [%6.2f] scenario %s over\n", Elapsed(), id_.c_str());
    if (Passed()) {
        std::printf("PASS %s %s\n", id_.c_str(), what_.c_str());
    } else {
        std::string all;
        for (const std::string& p : problems_)
            all += (all.empty() ? "" : "; ") + p;
        std::printf("FAIL %s %s: %s\n", id_.c_str(), what_.c_str(), all.c_str());
    }
    std::fflush(stdout);
    return Passed();
}
