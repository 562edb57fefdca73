#include "history_replay_bands.h"

#include <utility>

#include <QAreaSeries>
#include <QChart>
#include <QLineSeries>

#include "history_band_painter.h"
#include "history_colours.h"
#include "history_legend.h"

HistoryReplayBands::HistoryReplayBands(QChart* chart)
    : chart_(chart),
      painter_(new HistoryBandPainter(chart, kHistoryWouldBeBandColour, kHeightShare)),
      legend_(new QAreaSeries(new QLineSeries(chart)))
{
    // Over the real bands, still under the grid and the lines.
    painter_->setZValue(HistoryBandPainter::kZ + 0.1);
    painter_->hide();
    // An empty series for the legend's entry alone, as the real bands have.
    legend_->setName(QStringLiteral("было бы"));
    legend_->setColor(kHistoryWouldBeBandColour);
    legend_->setPen(Qt::NoPen);
    // One of the chart's series from the start, its entry in the window's
    // legend only while shown: adding a series to the chart lays all of it
    // out again, tens of milliseconds.
    chart_->addSeries(legend_);
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        if (const QList<QAbstractAxis*> axes = chart_->axes(orientation); !axes.isEmpty())
            legend_->attachAxis(axes.front());
    }
    SetLegendVisible(false);
}

HistoryReplayBands::~HistoryReplayBands() = default;

const std::vector<HistorySpan>& HistoryReplayBands::Bands() const noexcept
{
    return painter_->Bands();
}

void HistoryReplayBands::Show(std::int64_t fromMs, std::int64_t toMs, std::vector<HistorySpan> bands)
{
    painter_->Show(fromMs, toMs, std::move(bands));
    if (!shown_) {
        shown_ = true;
        painter_->show();
        SetLegendVisible(true);
    }
}

void HistoryReplayBands::Hide()
{
    if (!shown_)
        return;
    shown_ = false;
    painter_->hide();
    painter_->Show(0, 0, {});
    SetLegendVisible(false);
}

void HistoryReplayBands::SetLegendVisible(bool visible)
{
    HistoryLegend::SetShown(*legend_, visible);
}
