#pragma once

#include <cstdint>
#include <vector>

#include "reading_history.h"

class HistoryBandPainter;
class QAreaSeries;
class QChart;

// Where the LEVEL output would have been on with the thresholds being tried,
// on the history chart: a thin row along the plot's bottom, under the real
// bands' full height, with its legend entry "было бы". Hidden until shown.
class HistoryReplayBands {
public:
    // The share of the plot's height the row takes.
    static constexpr double kHeightShare = 0.08;

    // Its items become the chart's, which owns them.
    explicit HistoryReplayBands(QChart* chart);
    ~HistoryReplayBands();
    HistoryReplayBands(const HistoryReplayBands&) = delete;
    HistoryReplayBands& operator=(const HistoryReplayBands&) = delete;

    void Show(std::int64_t fromMs, std::int64_t toMs, std::vector<HistorySpan> bands);
    void Hide();
    bool Shown() const noexcept { return shown_; }
    const std::vector<HistorySpan>& Bands() const noexcept;

private:
    void SetLegendVisible(bool visible);

    QChart* chart_;
    HistoryBandPainter* painter_;
    QAreaSeries* legend_;
    bool shown_ = false;
};
