#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QWidget>

#include "reading_history.h"

class QAreaSeries;
class QButtonGroup;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QTimer;
class QValueAxis;

// The "История" window: the session's temperature and humidity over the last
// 10 minutes, hour or day, the LEVEL output's thresholds and where the output
// was on. It reads the history the main window keeps and keeps nothing of
// its own, so it starts afresh each time it opens.
class HistoryWindow : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<std::int64_t()>; // UTC, ms since the epoch

    enum class Range { TenMinutes, Hour, Day };
    static std::int64_t RangeMs(Range range) noexcept;

    static constexpr int kRedrawMs = 1000;
    // Colours of the lines, for the eye and for tests looking at pixels.
    static const QColor kTemperatureColour;
    static const QColor kHumidityColour;
    static const QColor kTemperatureThresholdColour;
    static const QColor kHumidityThresholdColour;

    HistoryWindow(const ReadingHistory& history, Clock clock, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    Range ShownRange() const noexcept { return range_; }
    void SetRange(Range range);
    // The range drawn now: from its start to the clock's time.
    std::int64_t FromMs() const noexcept { return fromMs_; }
    std::int64_t ToMs() const noexcept { return toMs_; }

    // Draws the range again from the history; the window's timer calls it
    // every second while the window is shown.
    void Redraw();

    // What the hover line says for this time.
    QString HoverText(std::int64_t timeMs) const;

    // Write the shown range; false with the reason in *error when the file
    // cannot be written.
    bool SaveCsv(const QString& path, QString* error = nullptr) const;
    bool SavePng(const QString& path, QString* error = nullptr) const;
    // "Сохранить…": asks for a file, then writes CSV or PNG by its type.
    void SaveClick();

    QChart* Chart() const noexcept { return chart_; }
    QChartView* ChartView() const noexcept { return view_; }
    QLabel* HoverLabel() const noexcept { return hoverLabel_; }
    // The series drawing the range: one per unbroken stretch of a line.
    std::vector<QLineSeries*> TemperatureLines() const;
    std::vector<QLineSeries*> HumidityLines() const;
    QLineSeries* TonLine() const noexcept { return thresholds_[0]; }
    QLineSeries* ToffLine() const noexcept { return thresholds_[1]; }
    QLineSeries* HonLine() const noexcept { return thresholds_[2]; }
    QLineSeries* HoffLine() const noexcept { return thresholds_[3]; }
    // Where the LEVEL output is drawn on, each at least a column wide.
    const std::vector<HistorySpan>& LevelBandSpans() const noexcept { return bandSpans_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Lines;
    class BandsItem;
    void BuildChart();
    void DrawLines(Lines& lines, const std::vector<std::vector<QPointF>>& segments);
    void DrawThresholds();
    void DrawLevelBands(int columns);
    void FitValueAxes(double tempLow, double tempHigh, double humLow, double humHigh);
    void ShowHover(QPoint viewPosition);

    const ReadingHistory& history_;
    Clock clock_;
    Range range_ = Range::Hour;
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;

    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* tempAxis_ = nullptr;
    QValueAxis* humAxis_ = nullptr;
    QValueAxis* bandAxis_ = nullptr;
    std::unique_ptr<Lines> temperature_;
    std::unique_ptr<Lines> humidity_;
    QLineSeries* thresholds_[4] = {};
    QAreaSeries* bandLegend_ = nullptr;
    BandsItem* bandsItem_ = nullptr;
    std::vector<HistorySpan> bandSpans_;
    QButtonGroup* rangeButtons_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLabel* hoverLabel_ = nullptr;
    QTimer* redrawTimer_ = nullptr;
};
