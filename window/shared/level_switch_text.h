#pragma once

#include <cstdint>

#include <QString>

class ReadingHistory;

// "Выход LEVEL выключится примерно через 6 мин" from the session's latest
// readings, as the displays' tooltip and the history window say it; empty
// when there is no estimate (the value flat or moving away).
QString LevelSwitchText(const ReadingHistory& history, std::int64_t nowMs);
