#include "alarm_kind.h"

std::string_view AlarmKindWord(AlarmKind kind) noexcept
{
    switch (kind) {
    case AlarmKind::TempAbove: return "temperature_above";
    case AlarmKind::TempBelow: return "temperature_below";
    case AlarmKind::HumAbove: return "humidity_above";
    case AlarmKind::HumBelow: return "humidity_below";
    case AlarmKind::SensorLost: return "sensor_lost";
    case AlarmKind::OutputNotWorking: return "output_not_working";
    }
    return "unknown";
}

std::optional<AlarmKind> AlarmKindFromWord(std::string_view word) noexcept
{
    for (const AlarmKind kind : kAlarmKinds) {
        if (AlarmKindWord(kind) == word)
            return kind;
    }
    return std::nullopt;
}
