#include "sensor_alarms.h"

#include <algorithm>

#include "level_output.h"
#include "time_units.h"

namespace {

int LimitOf(const AlarmSettings& s, AlarmKind kind) noexcept
{
    switch (kind) {
    case AlarmKind::TempAbove: return s.TempAbove;
    case AlarmKind::TempBelow: return s.TempBelow;
    case AlarmKind::HumAbove: return s.HumAbove;
    case AlarmKind::HumBelow: return s.HumBelow;
    case AlarmKind::SensorLost: return s.LostAfterS;
    case AlarmKind::OutputNotWorking: return 0;
    }
    return 0;
}

bool IsAbove(AlarmKind kind) noexcept
{
    return kind == AlarmKind::TempAbove || kind == AlarmKind::HumAbove;
}

bool IsTemperature(AlarmKind kind) noexcept
{
    return kind == AlarmKind::TempAbove || kind == AlarmKind::TempBelow;
}

// Whether `now` is nearer the off threshold than `best`: a switch that goes
// on at or above its on threshold (on >= off) works by bringing the value
// down, one that goes on at or below it (on < off) by bringing it up.
bool Nearer(int now, int best, int on, int off) noexcept
{
    return on >= off ? now < best : now > best;
}
} // namespace

bool SensorAlarms::Enabled(AlarmKind kind) const noexcept
{
    switch (kind) {
    case AlarmKind::TempAbove: return settings_.TempAboveOn;
    case AlarmKind::TempBelow: return settings_.TempBelowOn;
    case AlarmKind::HumAbove: return settings_.HumAboveOn;
    case AlarmKind::HumBelow: return settings_.HumBelowOn;
    case AlarmKind::SensorLost: return settings_.LostOn;
    case AlarmKind::OutputNotWorking: return settings_.OutputOn;
    }
    return false;
}

bool SensorAlarms::AnyStanding() const noexcept
{
    return std::any_of(state_.begin(), state_.end(), [](const KindState& s) { return s.Raised; });
}

AlarmEvent SensorAlarms::Make(AlarmKind kind, bool raised, std::int64_t nowMs, int value, int limit, AlarmUnit unit)
{
    KindState& state = state_[Index(kind)];
    state.Raised = raised;
    state.HeldSinceMs.reset();
    return AlarmEvent{kind, raised, nowMs, value, limit, unit};
}

std::vector<AlarmEvent> SensorAlarms::SetSettings(const AlarmSettings& settings, std::int64_t nowMs)
{
    settings_ = settings;
    std::vector<AlarmEvent> events;
    for (const AlarmKind kind : kAlarmKinds) {
        KindState& state = state_[Index(kind)];
        if (Enabled(kind))
            continue;
        state.HeldSinceMs.reset();
        if (!state.Raised)
            continue;
        int value = 0;
        AlarmUnit unit = AlarmUnit::Seconds;
        if (kind == AlarmKind::SensorLost) {
            value = lastReadingMs_ ? static_cast<int>((nowMs - *lastReadingMs_) / kMsPerSecond) : 0;
        } else if (kind == AlarmKind::OutputNotWorking) {
            unit = outputUnit_;
            value = last_ ? (unit == AlarmUnit::Celsius ? last_->Temp : last_->Hum) : 0;
        } else {
            unit = IsTemperature(kind) ? AlarmUnit::Celsius : AlarmUnit::Percent;
            value = last_ ? (unit == AlarmUnit::Celsius ? last_->Temp : last_->Hum) : 0;
        }
        events.push_back(Make(kind, false, nowMs, value, LimitOf(settings_, kind), unit));
    }
    return events;
}

std::vector<AlarmEvent> SensorAlarms::Reading(std::int64_t nowMs, const StatusReport& report)
{
    std::vector<AlarmEvent> events;
    // After a gap as long as the lost alarm's, nobody knows what the values
    // did meanwhile: a condition must hold afresh.
    const bool afterGap = lastReadingMs_ && nowMs - *lastReadingMs_ >= settings_.LostAfterS * kMsPerSecond;
    if (afterGap) {
        for (KindState& state : state_)
            state.HeldSinceMs.reset();
        tempProgress_ = {};
        humProgress_ = {};
    }
    KindState& lost = state_[Index(AlarmKind::SensorLost)];
    if (lost.Raised) {
        const int gapS = lastReadingMs_ ? static_cast<int>((nowMs - *lastReadingMs_) / kMsPerSecond) : 0;
        events.push_back(Make(AlarmKind::SensorLost, false, nowMs, gapS, settings_.LostAfterS, AlarmUnit::Seconds));
    }
    lastReadingMs_ = nowMs;

    CheckLimit(AlarmKind::TempAbove, report.Temp, nowMs, events);
    CheckLimit(AlarmKind::TempBelow, report.Temp, nowMs, events);
    CheckLimit(AlarmKind::HumAbove, report.Hum, nowMs, events);
    CheckLimit(AlarmKind::HumBelow, report.Hum, nowMs, events);
    CheckOutput(report, nowMs, events);
    last_ = report;
    return events;
}

void SensorAlarms::CheckLimit(AlarmKind kind, int value, std::int64_t nowMs, std::vector<AlarmEvent>& events)
{
    if (!Enabled(kind))
        return;
    KindState& state = state_[Index(kind)];
    const int limit = LimitOf(settings_, kind);
    const AlarmUnit unit = IsTemperature(kind) ? AlarmUnit::Celsius : AlarmUnit::Percent;
    if (state.Raised) {
        const int margin = IsTemperature(kind) ? kTempClearMargin : kHumClearMargin;
        const bool back = IsAbove(kind) ? value <= limit - margin : value >= limit + margin;
        if (back)
            events.push_back(Make(kind, false, nowMs, value, limit, unit));
        return;
    }
    const bool past = IsAbove(kind) ? value > limit : value < limit;
    if (!past) {
        state.HeldSinceMs.reset();
        return;
    }
    if (!state.HeldSinceMs)
        state.HeldSinceMs = nowMs;
    if (nowMs - *state.HeldSinceMs >= settings_.DelayS * kMsPerSecond)
        events.push_back(Make(kind, true, nowMs, value, limit, unit));
}

void SensorAlarms::CheckOutput(const StatusReport& report, std::int64_t nowMs, std::vector<AlarmEvent>& events)
{
    // New thresholds change which way is toward off: start over.
    if (last_ && last_->KeptSettings() != report.KeptSettings()) {
        tempSwitch_.reset();
        humSwitch_.reset();
        tempProgress_ = {};
        humProgress_ = {};
    }
    // The sensor's switches by its own rule: known once a reading is past a
    // threshold, else as they were.
    if (const auto decided = LevelOutput::Decided(report.Temp, report.Ton, report.Toff))
        tempSwitch_ = decided;
    if (const auto decided = LevelOutput::Decided(report.Hum, report.Hon, report.Hoff))
        humSwitch_ = decided;
    // The pin follows the active state when ActLevel is set, its inverse
    // when not (sensor/level_output.h): "on" here is the active state.
    const bool active = report.LevelOut == report.ActLevel;

    // The values driving the output: those whose switch is known on; with
    // none known on, those not known off (the output is on for a reason).
    bool tempDrives = tempSwitch_ == true;
    bool humDrives = humSwitch_ == true;
    if (!tempDrives && !humDrives) {
        tempDrives = !tempSwitch_.has_value();
        humDrives = !humSwitch_.has_value();
    }
    const auto follow = [&](Progress& progress, bool drives, int value, int on, int off) {
        if (!active || !drives) {
            progress = {};
            return;
        }
        if (!progress.Tracking || Nearer(value, progress.Best, on, off))
            progress = {true, value, nowMs};
    };
    follow(tempProgress_, tempDrives, report.Temp, report.Ton, report.Toff);
    follow(humProgress_, humDrives, report.Hum, report.Hon, report.Hoff);

    const std::int64_t allowedMs = settings_.OutputAfterMin * kMsPerMinute;
    const bool tempStuck = tempProgress_.Tracking && nowMs - tempProgress_.BestMs >= allowedMs;
    const bool humStuck = humProgress_.Tracking && nowMs - humProgress_.BestMs >= allowedMs;
    KindState& state = state_[Index(AlarmKind::OutputNotWorking)];
    if (!Enabled(AlarmKind::OutputNotWorking))
        return;
    const auto valueOf = [&](AlarmUnit unit) { return unit == AlarmUnit::Celsius ? report.Temp : report.Hum; };
    const auto offOf = [&](AlarmUnit unit) { return unit == AlarmUnit::Celsius ? report.Toff : report.Hoff; };
    if (state.Raised) {
        const bool stillStuck = outputUnit_ == AlarmUnit::Celsius ? tempStuck : humStuck;
        if (!stillStuck)
            events.push_back(
                Make(AlarmKind::OutputNotWorking, false, nowMs, valueOf(outputUnit_), offOf(outputUnit_), outputUnit_));
        return;
    }
    if (tempStuck || humStuck) {
        outputUnit_ = tempStuck ? AlarmUnit::Celsius : AlarmUnit::Percent;
        events.push_back(
            Make(AlarmKind::OutputNotWorking, true, nowMs, valueOf(outputUnit_), offOf(outputUnit_), outputUnit_));
    }
}

std::vector<AlarmEvent> SensorAlarms::Tick(std::int64_t nowMs)
{
    std::vector<AlarmEvent> events;
    if (!Enabled(AlarmKind::SensorLost) || !lastReadingMs_ || Standing(AlarmKind::SensorLost))
        return events;
    const std::int64_t gapMs = nowMs - *lastReadingMs_;
    if (gapMs >= settings_.LostAfterS * kMsPerSecond)
        events.push_back(Make(AlarmKind::SensorLost, true, nowMs, static_cast<int>(gapMs / kMsPerSecond),
            settings_.LostAfterS, AlarmUnit::Seconds));
    return events;
}
