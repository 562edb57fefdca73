#pragma once

#include <cstdint>

#include <QRectF>

// Where a time lands across the plot, fromMs at its left edge and toMs at its
// right, for the marks drawn over the chart. An empty range puts every time
// at the left edge.
inline double HistoryPlotX(const QRectF& plot, std::int64_t fromMs, std::int64_t toMs, std::int64_t timeMs)
{
    const double span = static_cast<double>(toMs - fromMs);
    if (span <= 0)
        return plot.left();
    return plot.left() + static_cast<double>(timeMs - fromMs) / span * plot.width();
}
