#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <QColor>
#include <Qt>

#include "history_colours.h"
#include "settings.h"

// The history chart's two value axes.
enum class HistoryAxis { Temperature, Humidity };

// The LEVEL output's switching thresholds, in the order of kThresholdLines.
enum class Threshold { Ton, Toff, Hon, Hoff };

// A threshold's line on the chart: the setting it draws, the axis it is read
// against, and how it looks in the chart and its legend.
struct ThresholdLine {
    Threshold Which;
    std::uint8_t Settings::*Setting;
    HistoryAxis Axis;
    QColor Colour;
    Qt::PenStyle Style; // switch-on dashed, switch-off dotted
    const char* Name; // UTF-8, the legend's text
};

inline constexpr std::array<ThresholdLine, 4> kThresholdLines{{
    {Threshold::Ton, &Settings::Ton, HistoryAxis::Temperature, kHistoryTemperatureThresholdColour, Qt::DashLine,
        "Включение, °С"},
    {Threshold::Toff, &Settings::Toff, HistoryAxis::Temperature, kHistoryTemperatureThresholdColour, Qt::DotLine,
        "Выключение, °С"},
    {Threshold::Hon, &Settings::Hon, HistoryAxis::Humidity, kHistoryHumidityThresholdColour, Qt::DashLine,
        "Включение, %"},
    {Threshold::Hoff, &Settings::Hoff, HistoryAxis::Humidity, kHistoryHumidityThresholdColour, Qt::DotLine,
        "Выключение, %"},
}};

constexpr const ThresholdLine& ThresholdLineOf(Threshold which) noexcept
{
    return kThresholdLines[static_cast<std::size_t>(which)];
}

static_assert(ThresholdLineOf(Threshold::Ton).Which == Threshold::Ton &&
    ThresholdLineOf(Threshold::Toff).Which == Threshold::Toff &&
    ThresholdLineOf(Threshold::Hon).Which == Threshold::Hon &&
    ThresholdLineOf(Threshold::Hoff).Which == Threshold::Hoff);
