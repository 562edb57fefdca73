#pragma once

#include <string>
#include <vector>

// What one scenario checked and what went wrong: collects failed checks and
// prints one line at the end, "PASS <id> <what>" or
// "FAIL <id> <what>: <problems>". Step notes go to stderr, so a hang shows
// where it happened.
class ScenarioReport {
public:
    ScenarioReport(std::string id, std::string what);

    // Records a problem unless ok; returns ok.
    bool Check(bool ok, const std::string& problem);
    void Step(const std::string& note) const;
    bool Passed() const { return problems_.empty(); }
    // Prints the verdict line (once) and returns whether it passed.
    bool Finish();

private:
    std::string id_;
    std::string what_;
    std::vector<std::string> problems_;
    bool finished_ = false;
};
