#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QDate>
#include <QWidget>

#include "history_colours.h"
#include "history_range.h"
#include "history_source.h"
#include "history_store.h"
#include "history_thresholds.h"
#include "kept_settings.h"
#include "level_replay.h"
#include "reading_history.h"

class HistoryAlarmList;
class HistoryAlarmMarkers;
class HistoryChart;
class HistoryHover;
class HistoryLegend;
class HistoryLevelView;
class HistoryReplayBands;
class HistoryReplayFeed;
class HistorySettingsMarkers;
class HistoryThresholdPanel;
class HistoryWorker;
class QAreaSeries;
class QButtonGroup;
class QChart;
class QChartView;
class QDateEdit;
class QLabel;
class QLineSeries;
class QPushButton;
class QTimer;

// The "История" window: temperature and humidity over the last 10 minutes,
// hour, day, week, month or year, or any earlier period of that length, the
// LEVEL output's thresholds and where the output was on. Up to a day it draws
// the readings: the kept ones from before this session joined with the
// session's history the main window keeps; over a week and longer the kept
// minutes, each quantity's mean over its lowest-to-highest band. Without a
// store it shows the session alone. This is the window and its toolbar; the
// chart, the hover and the saving are each a file of their own.
class HistoryWindow : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<std::int64_t()>; // UTC, ms since the epoch

    enum class Range { TenMinutes, Hour, Day, Week, Month, Year };
    static std::int64_t RangeMs(Range range) noexcept;
    // Week and longer draw the kept minutes rather than the readings.
    static bool DrawsMinutes(Range range) noexcept { return range >= Range::Week; }

    // The timer's period. It draws the range again only once something
    // drawn may have moved: the time of a plot's column (less moves it by
    // under a pixel), and over a week and longer at least the minute the
    // kept figures take to change.
    static constexpr int kRedrawMs = 1000;
    // While the range follows the clock, the kept alarms are read again at
    // most this often (a raised alarm reaches the file with the store's next
    // batch, after AlarmsChanged() has come).
    static constexpr std::int64_t kAlarmsRereadMs = 5000;
    // Colours of the lines, for the eye and for tests looking at pixels.
    static constexpr QColor kTemperatureColour = kHistoryTemperatureColour;
    static constexpr QColor kHumidityColour = kHistoryHumidityColour;
    static constexpr QColor kTemperatureThresholdColour = kHistoryTemperatureThresholdColour;
    static constexpr QColor kHumidityThresholdColour = kHistoryHumidityThresholdColour;

    // The session's history alone.
    HistoryWindow(const ReadingHistory& history, Clock clock, QWidget* parent = nullptr);
    // The session's history joined with what `store` kept (null: none). The
    // store must outlive the window.
    HistoryWindow(const ReadingHistory& history, HistoryStore* store, Clock clock, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    Range ShownRange() const noexcept { return range_; }
    void SetRange(Range range);
    // The range drawn now: from its start to its end, the clock's time while
    // it follows now.
    std::int64_t FromMs() const noexcept;
    std::int64_t ToMs() const noexcept;

    // Moving through time: "◀" and "▶" step by the range; "▶" stops at now
    // (or goes there when less than half a range is left before it), from
    // where the range follows the clock again. ShowDay() (the date
    // field) shows the range that ends at the end of that day, or now for
    // today.
    void StepBack();
    void StepForward();
    void ShowDay(QDate day);
    bool FollowsNow() const noexcept { return !endMs_.has_value(); }

    // Why history is not kept, when there is no store (shown in the status
    // line; empty says nothing, as for a window of the session alone).
    void SetNotKeptReason(const QString& reason);
    // A thing the user is told once, such as the file set aside as corrupt.
    void SetNotice(const QString& notice);
    QLabel* StatusLabel() const noexcept { return statusLabel_; }

    // Draws the range again.
    void Redraw();
    // The timer's second while the window is shown: the status line, and the
    // range drawn again when RedrawEveryMs() has passed since the last draw.
    void Tick();
    std::int64_t RedrawEveryMs() const;
    // How many times the range was drawn, for tests that it is not at every
    // second.
    int Draws() const noexcept { return draws_; }

    // An alarm was raised or cleared: the list and the markers are read
    // again at the next draw.
    void AlarmsChanged();
    // The user may have renamed a sensor: the title and the list are made
    // again at the next draw.
    void NamesChanged();
    // The kept alarms of the shown range, listed under the chart and marked
    // on it.
    const std::vector<StoredAlarm>& ShownAlarms() const noexcept { return shownAlarms_; }
    HistoryAlarmList* AlarmList() const noexcept { return alarmList_; }
    HistoryAlarmMarkers* AlarmMarkers() const noexcept { return alarmMarkers_; }
    // The LEVEL output's work under the chart, and the settings changes on it.
    HistoryLevelView* LevelView() const noexcept { return levelView_; }
    HistorySettingsMarkers* SettingsMarkers() const noexcept { return settingsMarkers_; }

    // What the hover line says for this time.
    QString HoverText(std::int64_t timeMs) const;

    // Write the shown range; false with the reason in *error when the file
    // cannot be written. CSV holds the readings up to a day and the kept
    // minutes (kMinuteCsvHeader's columns) for a week and longer; the LEVEL
    // output's work goes beside it, to LevelCsvPath(path).
    bool SaveCsv(const QString& path, QString* error = nullptr) const;
    bool SavePng(const QString& path, QString* error = nullptr) const;
    // "Сохранить…": asks for a file, then writes CSV or PNG by its type.
    void SaveClick();

    QChart* Chart() const noexcept;
    QChartView* ChartView() const noexcept;
    QLabel* HoverLabel() const noexcept { return hoverLabel_; }
    // The chart's legend, under it.
    HistoryLegend* Legend() const noexcept { return legend_; }
    QPushButton* BackButton() const noexcept { return backButton_; }
    QPushButton* ForwardButton() const noexcept { return forwardButton_; }
    QDateEdit* DayEdit() const noexcept { return dayEdit_; }
    // The series drawing the range: one per unbroken stretch of a line.
    std::vector<QLineSeries*> TemperatureLines() const;
    std::vector<QLineSeries*> HumidityLines() const;
    // The lowest-to-highest bands over a week and longer, one per stretch.
    std::vector<QAreaSeries*> TemperatureBands() const;
    std::vector<QAreaSeries*> HumidityBands() const;
    QLineSeries* ThresholdSeries(Threshold which) const noexcept;
    QLineSeries* TonLine() const noexcept { return ThresholdSeries(Threshold::Ton); }
    QLineSeries* ToffLine() const noexcept { return ThresholdSeries(Threshold::Toff); }
    QLineSeries* HonLine() const noexcept { return ThresholdSeries(Threshold::Hon); }
    QLineSeries* HoffLine() const noexcept { return ThresholdSeries(Threshold::Hoff); }
    // Where the LEVEL output is drawn on, each at least a column wide, and
    // over a week and longer the share of each band's time it was on.
    const std::vector<HistorySpan>& LevelBandSpans() const noexcept;
    const std::vector<double>& LevelBandShares() const noexcept;

    // "Пороги…": the panel that tries thresholds on the shown readings, and
    // where the output would have been on with them (drawn while it is open).
    QPushButton* ThresholdsButton() const noexcept { return thresholdsButton_; }
    HistoryThresholdPanel* ThresholdPanel() const noexcept { return thresholdPanel_; }
    const std::vector<HistorySpan>& WouldBeBandSpans() const noexcept;
    // Whether something shown is still being read or worked out on the
    // window's worker thread; the window shows what it had till then.
    bool Loading() const noexcept;

signals:
    // "Применить" in the threshold panel: these values to the sensor.
    void ApplyThresholds(const LevelThresholds& thresholds);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::string ShownSensor() const;
    QString TimeFormat() const;
    std::int64_t MinutesSpanMs() const noexcept;
    void ShowStatus();
    void ShowPeriodControls();
    HistoryResolution Resolution() const noexcept;
    QString MinuteHoverText(std::int64_t timeMs) const;
    // Whether the alarms were read again.
    bool ShowAlarms(const std::string& sensor, std::int64_t nowMs, std::int64_t fromMs, std::int64_t toMs);
    void ShowTitle(const std::string& sensor, bool nameMayHaveChanged);
    void ShowThresholdPanel(bool open);
    // Reads on the worker what the range's draw needs from the store; true
    // while that is under way (the draw then waits for it).
    bool Load(const HistoryRange& range);
    void ShowWouldBeBands();

    const ReadingHistory& history_;
    HistoryStore* store_;
    // What the chart, the figures, the replay and the saving read.
    HistorySource source_;
    std::unique_ptr<KeptSettings> keptSettings_; // with a store only
    Clock clock_;
    Range range_ = Range::Hour;
    std::optional<std::int64_t> endMs_; // none: follows the clock
    // Being read on the worker: the chart keeps what it drew till they come.
    std::optional<HistorySource::StoreRead> loading_;
    // The alarms read for the last draw, and for what (none: to be read).
    std::vector<StoredAlarm> alarms_;
    std::vector<StoredAlarm> shownAlarms_;
    std::optional<HistoryRange> alarmsRange_;
    std::int64_t alarmsReadAtMs_ = 0;
    std::int64_t drawnAtMs_ = 0; // the clock at the last draw
    // Till then the tick draws every kAlarmsRereadMs, for an alarm told of
    // to reach the file and the list.
    std::int64_t alarmsDueUntilMs_ = 0;
    int draws_ = 0;
    std::optional<std::string> titleSensor_; // none: to be made again
    QString notKeptReason_;
    QString notice_;

    QButtonGroup* rangeButtons_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* forwardButton_ = nullptr;
    QDateEdit* dayEdit_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* thresholdsButton_ = nullptr;
    HistoryThresholdPanel* thresholdPanel_ = nullptr;
    std::unique_ptr<HistoryReplayFeed> replayFeed_;
    std::unique_ptr<HistoryReplayBands> replayBands_; // its items are the chart's
    QLabel* hoverLabel_ = nullptr;
    HistoryLegend* legend_ = nullptr;
    QWidget* chartBox_ = nullptr; // the chart's view and the legend under it
    QLabel* statusLabel_ = nullptr;
    QTimer* redrawTimer_ = nullptr;
    HistoryAlarmList* alarmList_ = nullptr;
    HistoryAlarmMarkers* alarmMarkers_ = nullptr; // owned by the chart
    HistorySettingsMarkers* settingsMarkers_ = nullptr; // owned by the chart
    HistoryLevelView* levelView_ = nullptr;
    std::unique_ptr<HistoryChart> chart_;
    // Declared after the chart, so it stops watching the chart first.
    std::unique_ptr<HistoryHover> hover_;
    // The long reads and replays. Declared last, so it is destroyed first:
    // no result of it reaches the parts going.
    std::unique_ptr<HistoryWorker> worker_;
};
