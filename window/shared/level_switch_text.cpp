/*
 * Adds the output's name to SwitchEstimateText's UTF-8 words. The history overload first makes an
 * estimate at nowMs; no estimate gives an empty string.
 */
#include "level_switch_text.h"

#include <optional>
#include <string>

#include "reading_history.h"
#include "switch_estimate.h"

QString LevelSwitchText(const ReadingHistory& history, std::int64_t nowMs)
{
    return LevelSwitchText(EstimateNextSwitch(history, nowMs), nowMs);
}

QString LevelSwitchText(const std::optional<SwitchEstimate>& estimate, std::int64_t nowMs)
{
    if (!estimate)
        return QString();
    const std::string text = SwitchEstimateText(*estimate, nowMs);
    return QStringLiteral("Выход LEVEL ") + QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
