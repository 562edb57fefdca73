#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QWidget>

#include "history_colours.h"
#include "history_thresholds.h"
#include "reading_history.h"

class HistoryChart;
class HistoryHover;
class QButtonGroup;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QPushButton;
class QTimer;

// The "История" window: the session's temperature and humidity over the last
// 10 minutes, hour or day, the LEVEL output's thresholds and where the output
// was on. It reads the history the main window keeps and keeps nothing of
// its own, so it starts afresh each time it opens. This is the window and its
// toolbar; the chart, the hover and the saving are each a file of their own.
class HistoryWindow : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<std::int64_t()>; // UTC, ms since the epoch

    enum class Range { TenMinutes, Hour, Day };
    static std::int64_t RangeMs(Range range) noexcept;

    static constexpr int kRedrawMs = 1000;
    // Colours of the lines, for the eye and for tests looking at pixels.
    static constexpr QColor kTemperatureColour = kHistoryTemperatureColour;
    static constexpr QColor kHumidityColour = kHistoryHumidityColour;
    static constexpr QColor kTemperatureThresholdColour = kHistoryTemperatureThresholdColour;
    static constexpr QColor kHumidityThresholdColour = kHistoryHumidityThresholdColour;

    HistoryWindow(const ReadingHistory& history, Clock clock, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    Range ShownRange() const noexcept { return range_; }
    void SetRange(Range range);
    // The range drawn now: from its start to the clock's time.
    std::int64_t FromMs() const noexcept;
    std::int64_t ToMs() const noexcept;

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

    QChart* Chart() const noexcept;
    QChartView* ChartView() const noexcept;
    QLabel* HoverLabel() const noexcept { return hoverLabel_; }
    // The series drawing the range: one per unbroken stretch of a line.
    std::vector<QLineSeries*> TemperatureLines() const;
    std::vector<QLineSeries*> HumidityLines() const;
    QLineSeries* ThresholdSeries(Threshold which) const noexcept;
    QLineSeries* TonLine() const noexcept { return ThresholdSeries(Threshold::Ton); }
    QLineSeries* ToffLine() const noexcept { return ThresholdSeries(Threshold::Toff); }
    QLineSeries* HonLine() const noexcept { return ThresholdSeries(Threshold::Hon); }
    QLineSeries* HoffLine() const noexcept { return ThresholdSeries(Threshold::Hoff); }
    // Where the LEVEL output is drawn on, each at least a column wide.
    const std::vector<HistorySpan>& LevelBandSpans() const noexcept;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const ReadingHistory& history_;
    Clock clock_;
    Range range_ = Range::Hour;

    QButtonGroup* rangeButtons_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLabel* hoverLabel_ = nullptr;
    QTimer* redrawTimer_ = nullptr;
    std::unique_ptr<HistoryChart> chart_;
    // Declared after the chart, so it stops watching the chart first.
    std::unique_ptr<HistoryHover> hover_;
};
