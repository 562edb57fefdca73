#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "switch_estimate.h"

class ReadingHistory;

// "Выход LEVEL выключится примерно через 6 мин" from the session's latest
// readings, as the displays' tooltip and the history window say it; empty
// when there is no estimate (the value flat or moving away).
QString LevelSwitchText(const ReadingHistory& history, std::int64_t nowMs);
// The same of an estimate made already (the monitor core's).
QString LevelSwitchText(const std::optional<SwitchEstimate>& estimate, std::int64_t nowMs);
