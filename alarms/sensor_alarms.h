#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "alarm_kind.h"
#include "alarm_settings.h"
#include "status_report.h"

// What an alarm's value counts.
enum class AlarmUnit {
    Celsius,
    Percent,
    Seconds,
};

// An alarm raised or cleared. Value is the reading it happened on (for a lost
// sensor the seconds since its last reading); Limit is what it was held
// against (the limit, the seconds allowed, or the off threshold the LEVEL
// output's value does not move toward).
struct AlarmEvent {
    AlarmKind Kind = AlarmKind::TempAbove;
    bool Raised = true;
    std::int64_t TimeMs = 0;
    int Value = 0;
    int Limit = 0;
    AlarmUnit Unit = AlarmUnit::Celsius;

    friend bool operator==(const AlarmEvent&, const AlarmEvent&) = default;
};

// The alarms of one sensor. It is fed every reading and ticked now and then
// (to notice that readings stopped); the caller gives the times (UTC ms), so
// the rules run the same under a test's clock. No thread of its own: one
// caller at a time.
class SensorAlarms {
public:
    explicit SensorAlarms(const AlarmSettings& settings = {}) : settings_(settings) { }

    // New settings; alarms that are now off and were standing are cleared.
    std::vector<AlarmEvent> SetSettings(const AlarmSettings& settings, std::int64_t nowMs);
    const AlarmSettings& Settings() const noexcept { return settings_; }

    std::vector<AlarmEvent> Reading(std::int64_t nowMs, const StatusReport& report);
    // Raises the lost-sensor alarm once readings have stopped long enough.
    std::vector<AlarmEvent> Tick(std::int64_t nowMs);

    bool Standing(AlarmKind kind) const noexcept { return state_[Index(kind)].Raised; }
    bool AnyStanding() const noexcept;

private:
    struct KindState {
        bool Raised = false;
        std::optional<std::int64_t> HeldSinceMs; // the condition has held since then
    };
    // How far one of the LEVEL output's values has got toward its off
    // threshold since the output went on.
    struct Progress {
        bool Tracking = false;
        int Best = 0;
        std::int64_t BestMs = 0;
    };

    static std::size_t Index(AlarmKind kind) noexcept { return static_cast<std::size_t>(kind); }
    bool Enabled(AlarmKind kind) const noexcept;
    void CheckLimit(AlarmKind kind, int value, std::int64_t nowMs, std::vector<AlarmEvent>& events);
    void CheckOutput(const StatusReport& report, std::int64_t nowMs, std::vector<AlarmEvent>& events);
    AlarmEvent Make(AlarmKind kind, bool raised, std::int64_t nowMs, int value, int limit, AlarmUnit unit);

    AlarmSettings settings_;
    std::array<KindState, kAlarmKinds.size()> state_{};
    std::optional<std::int64_t> lastReadingMs_;
    std::optional<StatusReport> last_;
    // The sensor's own switches as far as the reports tell (none: not yet
    // known, the value sits between the thresholds since we started).
    std::optional<bool> tempSwitch_, humSwitch_;
    Progress tempProgress_, humProgress_;
    // Which value the standing output alarm was raised on.
    AlarmUnit outputUnit_ = AlarmUnit::Celsius;
};
