#pragma once

#include <array>
#include <optional>
#include <string_view>

// What an alarm is about. The words are the ones kept in the history store.
enum class AlarmKind {
    TempAbove,
    TempBelow,
    HumAbove,
    HumBelow,
    SensorLost,
    OutputNotWorking,
};

inline constexpr std::array<AlarmKind, 6> kAlarmKinds = {AlarmKind::TempAbove, AlarmKind::TempBelow,
    AlarmKind::HumAbove, AlarmKind::HumBelow, AlarmKind::SensorLost, AlarmKind::OutputNotWorking};

std::string_view AlarmKindWord(AlarmKind kind) noexcept;
std::optional<AlarmKind> AlarmKindFromWord(std::string_view word) noexcept;
