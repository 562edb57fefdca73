#include "history_window.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <QButtonGroup>
#include <QChartView>
#include <QDateEdit>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "history_alarm_list.h"
#include "history_alarm_markers.h"
#include "history_chart.h"
#include "history_hover.h"
#include "history_legend.h"
#include "history_level_view.h"
#include "history_replay_bands.h"
#include "history_replay_feed.h"
#include "history_save.h"
#include "history_save_dialog.h"
#include "history_settings_markers.h"
#include "history_status_text.h"
#include "history_threshold_panel.h"
#include "history_worker.h"
#include "level_csv.h"
#include "level_switch_text.h"
#include "minute_csv.h"
#include "screen_fit.h"
#include "sensor_preferences.h"
#include "text_rows.h"
#include "time_units.h"

namespace {
constexpr int kDefaultWidth = 980;
constexpr int kDefaultHeight = 760; // the readings, then the LEVEL output's days beneath
// Columns to widen the would-be bands to before the chart has laid out its plot.
constexpr int kFallbackColumns = 800;
// The chart's least height: a plot of 150 px, and the margins, the time
// axis's labels and the value axes' ends around it, some eight lines of text.
constexpr int kPlotMinHeight = 150;
constexpr int kAxisRows = 8;
// The status line's lines: the output's next switch and one thing to tell
// (the whole in its tooltip).
constexpr int kStatusRows = 2;

// A toolbar button as wide as its text needs, not the style's least width
// for a button: the toolbar fits a small screen's window and leaves the
// hover line its room.
void Narrow(QPushButton& button)
{
    const int em = button.fontMetrics().horizontalAdvance(QLatin1Char('M'));
    button.setFixedWidth(button.fontMetrics().horizontalAdvance(button.text()) + 2 * em);
}
} // namespace

std::int64_t HistoryWindow::RangeMs(Range range) noexcept
{
    switch (range) {
    case Range::TenMinutes: return 10 * kMsPerMinute;
    case Range::Hour: return kMsPerHour;
    case Range::Day: return kMsPerDay;
    case Range::Week: return 7 * kMsPerDay;
    case Range::Month: return 30 * kMsPerDay;
    case Range::Year: return 365 * kMsPerDay;
    }
    return kMsPerHour;
}

HistoryWindow::HistoryWindow(const ReadingHistory& history, Clock clock, QWidget* parent)
    : HistoryWindow(history, nullptr, std::move(clock), parent)
{ }

HistoryWindow::HistoryWindow(const ReadingHistory& history, HistoryStore* store, Clock clock, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), store_(store), source_(history, store), clock_(std::move(clock))
{
    setWindowTitle(QStringLiteral("История"));
    resize(FitOnScreen(*this, {kDefaultWidth, kDefaultHeight}));
    if (store_)
        keptSettings_ = std::make_unique<KeptSettings>(*store_);

    auto* bar = new QHBoxLayout;
    rangeButtons_ = new QButtonGroup(this);
    const std::pair<Range, QString> ranges[] = {{Range::TenMinutes, QStringLiteral("10 мин")},
        {Range::Hour, QStringLiteral("1 ч")}, {Range::Day, QStringLiteral("24 ч")},
        {Range::Week, QStringLiteral("7 дн")}, {Range::Month, QStringLiteral("30 дн")},
        {Range::Year, QStringLiteral("1 год")}};
    for (const auto& [range, text] : ranges) {
        auto* button = new QPushButton(text, this);
        button->setCheckable(true);
        button->setChecked(range == range_);
        rangeButtons_->addButton(button, static_cast<int>(range));
        bar->addWidget(button);
        Narrow(*button);
    }
    connect(rangeButtons_, &QButtonGroup::idClicked, this, [this](int id) { SetRange(static_cast<Range>(id)); });

    bar->addSpacing(12);
    backButton_ = new QPushButton(QStringLiteral("◀"), this);
    backButton_->setToolTip(QStringLiteral("Раньше"));
    forwardButton_ = new QPushButton(QStringLiteral("▶"), this);
    forwardButton_->setToolTip(QStringLiteral("Позже"));
    // A calendar to jump to a day: stepping a year back by the hour would
    // take thousands of clicks.
    dayEdit_ = new QDateEdit(this);
    dayEdit_->setCalendarPopup(true);
    dayEdit_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dayEdit_->setToolTip(QStringLiteral("Показать период, кончающийся этим днём"));
    for (QWidget* widget :
        {static_cast<QWidget*>(backButton_), static_cast<QWidget*>(dayEdit_), static_cast<QWidget*>(forwardButton_)})
        bar->addWidget(widget);
    // As high as the buttons, so the toolbar keeps its height.
    dayEdit_->setMaximumHeight(backButton_->sizeHint().height());
    connect(backButton_, &QPushButton::clicked, this, &HistoryWindow::StepBack);
    connect(forwardButton_, &QPushButton::clicked, this, &HistoryWindow::StepForward);
    connect(dayEdit_, &QDateEdit::dateChanged, this, &HistoryWindow::ShowDay);

    Narrow(*backButton_);
    Narrow(*forwardButton_);

    hoverLabel_ = new QLabel(this);
    // Its text never widens the window: what does not fit is cut.
    hoverLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addSpacing(12);
    bar->addWidget(hoverLabel_, 1);
    thresholdsButton_ = new QPushButton(QStringLiteral("Пороги…"), this);
    thresholdsButton_->setCheckable(true);
    thresholdsButton_->setToolTip(QStringLiteral("Примерить пороги выхода LEVEL к показаниям периода"));
    connect(thresholdsButton_, &QPushButton::toggled, this, &HistoryWindow::ShowThresholdPanel);
    bar->addWidget(thresholdsButton_);
    saveButton_ = new QPushButton(QStringLiteral("Сохранить…"), this);
    connect(saveButton_, &QPushButton::clicked, this, &HistoryWindow::SaveClick);
    bar->addWidget(saveButton_);
    Narrow(*thresholdsButton_);
    Narrow(*saveButton_);

    worker_ = std::make_unique<HistoryWorker>();
    chart_ = std::make_unique<HistoryChart>(source_, this);
    hover_ =
        std::make_unique<HistoryHover>([this](std::int64_t timeMs) { return HoverText(timeMs); }, *chart_, hoverLabel_);
    legend_ = new HistoryLegend(chart_->Chart(), this);
    alarmMarkers_ = new HistoryAlarmMarkers(chart_->Chart());
    settingsMarkers_ = new HistorySettingsMarkers(chart_->Chart());
    levelView_ = new HistoryLevelView(store_, worker_.get(), this);
    alarmList_ = new HistoryAlarmList(this);
    statusLabel_ = new QLabel(this);
    statusLabel_->setWordWrap(true);
    // Always in its place, empty or not: the controls never jump as it
    // comes and goes.
    KeepTextRows(*statusLabel_, kStatusRows);
    thresholdPanel_ = new HistoryThresholdPanel(worker_.get(), this);
    thresholdPanel_->hide();
    replayFeed_ = std::make_unique<HistoryReplayFeed>(store_, worker_.get());
    replayBands_ = std::make_unique<HistoryReplayBands>(chart_->Chart());
    connect(thresholdPanel_, &HistoryThresholdPanel::ReplayChanged, this, &HistoryWindow::ShowWouldBeBands);
    connect(thresholdPanel_, &HistoryThresholdPanel::ApplyClicked, this, &HistoryWindow::ApplyThresholds);
    // The plot keeps a height to read from; what is under it scrolls when
    // the screen is small.
    chart_->View()->setMinimumHeight(kPlotMinHeight + kAxisRows * fontMetrics().height());
    auto* details = new QWidget;
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addWidget(thresholdPanel_);
    // The alarms beside the days, so their list coming moves nothing.
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(levelView_, 3);
    levelRow->addWidget(alarmList_, 2);
    alarmList_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    detailsLayout->addLayout(levelRow);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(details);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(fontMetrics().height());
    // The chart with its legend, as the window shows them and the PNG holds them.
    chartBox_ = new QWidget(this);
    auto* chartLayout = new QVBoxLayout(chartBox_);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chart_->View()->setParent(chartBox_);
    legend_->setParent(chartBox_);
    chartLayout->addWidget(chart_->View(), 1);
    chartLayout->addWidget(legend_);
    auto* layout = new QVBoxLayout(this);
    // Close margins: on a small screen at 150 % every line counts.
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(bar);
    layout->addWidget(chartBox_, 1);
    layout->addWidget(scroll);
    layout->addWidget(statusLabel_);

    redrawTimer_ = new QTimer(this);
    redrawTimer_->setInterval(kRedrawMs);
    connect(redrawTimer_, &QTimer::timeout, this, &HistoryWindow::Tick);
    Redraw();
}

HistoryWindow::~HistoryWindow() = default;

std::int64_t HistoryWindow::FromMs() const noexcept
{
    return chart_->FromMs();
}

std::int64_t HistoryWindow::ToMs() const noexcept
{
    return chart_->ToMs();
}

QChart* HistoryWindow::Chart() const noexcept
{
    return chart_->Chart();
}

QChartView* HistoryWindow::ChartView() const noexcept
{
    return chart_->View();
}

std::vector<QLineSeries*> HistoryWindow::TemperatureLines() const
{
    return chart_->TemperatureLines();
}

std::vector<QLineSeries*> HistoryWindow::HumidityLines() const
{
    return chart_->HumidityLines();
}

std::vector<QAreaSeries*> HistoryWindow::TemperatureBands() const
{
    return chart_->TemperatureBands();
}

std::vector<QAreaSeries*> HistoryWindow::HumidityBands() const
{
    return chart_->HumidityBands();
}

QLineSeries* HistoryWindow::ThresholdSeries(Threshold which) const noexcept
{
    return chart_->ThresholdSeries(which);
}

const std::vector<HistorySpan>& HistoryWindow::LevelBandSpans() const noexcept
{
    return chart_->LevelBandSpans();
}

const std::vector<double>& HistoryWindow::LevelBandShares() const noexcept
{
    return chart_->LevelBandShares();
}

void HistoryWindow::SetRange(Range range)
{
    if (QAbstractButton* button = rangeButtons_->button(static_cast<int>(range)))
        button->setChecked(true);
    if (range_ == range)
        return;
    range_ = range;
    Redraw();
}

void HistoryWindow::StepBack()
{
    endMs_ = endMs_.value_or(clock_()) - RangeMs(range_);
    Redraw();
}

void HistoryWindow::StepForward()
{
    if (!endMs_)
        return;
    // Within half a range of now the step goes to now: a sliver of a
    // period between the shown one and now would only hide the newest.
    const std::int64_t endMs = *endMs_ + RangeMs(range_);
    if (endMs >= clock_() - RangeMs(range_) / 2)
        endMs_.reset();
    else
        endMs_ = endMs;
    Redraw();
}

void HistoryWindow::ShowDay(QDate day)
{
    if (!day.isValid())
        return;
    const std::int64_t endMs = QDateTime(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    if (endMs >= clock_())
        endMs_.reset();
    else
        endMs_ = endMs;
    Redraw();
}

void HistoryWindow::SetNotKeptReason(const QString& reason)
{
    notKeptReason_ = reason;
    ShowStatus();
}

void HistoryWindow::SetNotice(const QString& notice)
{
    notice_ = notice;
    ShowStatus();
}

void HistoryWindow::ShowStatus()
{
    QStringList lines;
    if (store_) {
        const StoreStatus status = store_->Status();
        if (const QString text = HistoryNotKeptText(status); !text.isEmpty())
            lines << text;
        if (!status.Notice.empty() && QString::fromStdString(status.Notice) != notice_)
            lines << QString::fromStdString(status.Notice);
    } else if (!notKeptReason_.isEmpty()) {
        lines << HistoryNotKeptText(notKeptReason_);
    }
    if (!notice_.isEmpty())
        lines << notice_;
    // When the output switches next is about now, whatever period is shown.
    if (const QString next = LevelSwitchText(history_, clock_()); !next.isEmpty())
        lines.prepend(next);
    const QString text = lines.join(QLatin1Char('\n'));
    if (statusLabel_->text() != text) {
        statusLabel_->setText(text);
        statusLabel_->setToolTip(text);
    }
}

void HistoryWindow::ShowPeriodControls()
{
    forwardButton_->setEnabled(endMs_.has_value());
    const QDate shown = QDateTime::fromMSecsSinceEpoch(endMs_ ? *endMs_ - 1 : clock_()).date();
    const QSignalBlocker quiet(dayEdit_);
    dayEdit_->setMaximumDate(QDateTime::fromMSecsSinceEpoch(clock_()).date());
    if (dayEdit_->date() != shown)
        dayEdit_->setDate(shown);
}

std::int64_t HistoryWindow::MinutesSpanMs() const noexcept
{
    return Resolution() == HistoryResolution::Hours ? kMsPerHour : kMsPerMinute;
}

HistoryResolution HistoryWindow::Resolution() const noexcept
{
    if (!store_ || !DrawsMinutes(range_))
        return HistoryResolution::Readings;
    // A year is 525 600 minutes, more than a draw may read; its columns are
    // hours wide anyway.
    return range_ == Range::Year ? HistoryResolution::Hours : HistoryResolution::Minutes;
}

QString HistoryWindow::TimeFormat() const
{
    switch (range_) {
    case Range::TenMinutes: return endMs_ ? QStringLiteral("dd.MM HH:mm:ss") : QStringLiteral("HH:mm:ss");
    case Range::Hour:
    case Range::Day: return endMs_ ? QStringLiteral("dd.MM HH:mm") : QStringLiteral("HH:mm");
    case Range::Week: return QStringLiteral("dd.MM HH:mm");
    case Range::Month: return QStringLiteral("dd.MM");
    case Range::Year: return QStringLiteral("dd.MM.yy");
    }
    return QStringLiteral("HH:mm");
}

std::string HistoryWindow::ShownSensor() const
{
    // The sensor of the session's latest reading; before any, or past a
    // stretch of gaps of the look-back's length, every sensor.
    const HistorySample* latest = history_.LatestReading();
    return latest ? history_.SensorName(latest->Sensor) : std::string();
}

std::int64_t HistoryWindow::RedrawEveryMs() const
{
    const int plotWidth = static_cast<int>(Chart()->plotArea().width());
    const std::int64_t columnMs = RangeMs(range_) / (plotWidth > 0 ? plotWidth : kFallbackColumns);
    return std::max<std::int64_t>(Resolution() != HistoryResolution::Readings ? kMsPerMinute : kRedrawMs, columnMs);
}

void HistoryWindow::Tick()
{
    // A clock set back draws at once rather than after the time it went back.
    const std::int64_t nowMs = clock_();
    const std::int64_t sinceMs = nowMs - drawnAtMs_;
    if (sinceMs >= RedrawEveryMs() || sinceMs < 0 || (nowMs <= alarmsDueUntilMs_ && sinceMs >= kAlarmsRereadMs))
        Redraw();
    else
        ShowStatus(); // the output's next switch is about now
}

void HistoryWindow::Redraw()
{
    const std::int64_t nowMs = clock_();
    drawnAtMs_ = nowMs;
    ++draws_;
    if (endMs_ && *endMs_ >= nowMs)
        endMs_.reset();
    const std::int64_t toMs = endMs_.value_or(nowMs);
    const std::int64_t fromMs = toMs - RangeMs(range_);
    const std::string shown = ShownSensor();
    const HistoryRange range{store_ ? shown : std::string(), fromMs, toMs, Resolution()};
    const bool minutes = range.Resolution != HistoryResolution::Readings;
    // A range's first draw over days reads tens of thousands of rows: on the
    // worker, the window drawn again when they come, and meanwhile it shows
    // what it showed.
    if (store_ && Load(range)) {
        ShowPeriodControls();
        ShowStatus();
        return;
    }
    // Over days the thresholds come from the kept settings changes: read
    // once for the range, then only the new ones.
    if (keptSettings_ && minutes)
        keptSettings_->Follow(range);
    if (minutes) {
        chart_->DrawMinutes(
            fromMs, toMs, TimeFormat(), source_.Minutes(), MinutesSpanMs(), keptSettings_->Runs(fromMs, toMs));
    } else {
        chart_->Draw(fromMs, toMs, TimeFormat());
    }
    if (thresholdsButton_->isChecked())
        replayFeed_->Feed(*thresholdPanel_, source_, shown, minutes, nowMs, fromMs, toMs);
    levelView_->Show(source_, minutes ? &source_.Minutes() : nullptr, shown, fromMs, toMs, nowMs);
    const bool reread = ShowAlarms(range.Sensor, nowMs, fromMs, toMs);
    // The settings changes' markers follow when the alarms are read.
    if (keptSettings_ && reread && !minutes)
        keptSettings_->Follow(range);
    settingsMarkers_->Show(
        fromMs, toMs, keptSettings_ ? keptSettings_->ChangesIn(fromMs, toMs) : std::vector<StoredSettingsChange>());
    ShowTitle(shown, reread);
    ShowPeriodControls();
    ShowStatus();
    legend_->Follow();
}

bool HistoryWindow::Loading() const noexcept
{
    return worker_->Pending();
}

bool HistoryWindow::Load(const HistoryRange& range)
{
    const std::optional<HistorySource::StoreRead> read = source_.NeedsRead(range);
    if (!read) {
        if (loading_)
            worker_->Drop(HistoryWorker::Kind::Range);
        loading_.reset();
        return false;
    }
    // The same rows asked for already (following the clock, the range moves
    // on by the second, the store's part of it not).
    if (loading_ && source_.Answers(*loading_, range))
        return true;
    loading_ = read;
    worker_->Post(HistoryWorker::Kind::Range, [this, store = store_, read = *read] {
        auto rows = std::make_shared<HistorySource::StoreRows>(HistorySource::Read(*store, read));
        return [this, read, rows] {
            source_.Take(read, std::move(*rows));
            loading_.reset();
            Redraw();
        };
    });
    return true;
}

const std::vector<HistorySpan>& HistoryWindow::WouldBeBandSpans() const noexcept
{
    return replayBands_->Bands();
}

void HistoryWindow::ShowThresholdPanel(bool open)
{
    thresholdPanel_->setVisible(open);
    replayFeed_->Invalidate();
    if (open) {
        // The drawn range's readings to the panel; the chart stays as it
        // is (drawing it again at a day's readings took tens of ms). A range
        // still being read feeds the panel when it is drawn.
        if (!worker_->Pending(HistoryWorker::Kind::Range))
            replayFeed_->Feed(*thresholdPanel_, source_, ShownSensor(), Resolution() != HistoryResolution::Readings,
                clock_(), FromMs(), ToMs());
    } else {
        replayBands_->Hide();
        thresholdPanel_->SetReadings({}, 0, 0, false); // a week of them is megabytes
    }
    legend_->Follow();
}

void HistoryWindow::ShowWouldBeBands()
{
    if (!thresholdsButton_->isChecked())
        return;
    // At least a column wide, as the real bands are,
    const int plotWidth = static_cast<int>(Chart()->plotArea().width());
    const std::int64_t columnMs = (ToMs() - FromMs()) / (plotWidth > 0 ? plotWidth : kFallbackColumns) + 1;
    // and those then overlapping as one: over days a short-cycling output
    // would otherwise paint a band for every switch.
    std::vector<HistorySpan> bands;
    for (const HistorySpan& span : thresholdPanel_->Replay().OnSpans) {
        const HistorySpan wide{span.StartMs, std::max(span.EndMs, span.StartMs + columnMs)};
        if (!bands.empty() && wide.StartMs <= bands.back().EndMs)
            bands.back().EndMs = std::max(bands.back().EndMs, wide.EndMs);
        else
            bands.push_back(wide);
    }
    replayBands_->Show(FromMs(), ToMs(), std::move(bands));
    legend_->Follow();
}

void HistoryWindow::AlarmsChanged()
{
    alarmsRange_.reset();
    // The store writes it with its next batch, some seconds on.
    alarmsDueUntilMs_ = clock_() + 3 * kAlarmsRereadMs;
    if (isVisible())
        Redraw();
}

void HistoryWindow::NamesChanged()
{
    titleSensor_.reset();
    alarmsRange_.reset();
    if (isVisible())
        Redraw();
}

bool HistoryWindow::ShowAlarms(const std::string& sensor, std::int64_t nowMs, std::int64_t fromMs, std::int64_t toMs)
{
    if (!store_)
        return false;
    // Read once for a range and kept while it moves inside what was read;
    // following the clock, read again every few seconds for alarms kept
    // since, not at every draw.
    const HistoryRange range{sensor, fromMs, toMs};
    const bool reread = !alarmsRange_ || !range.MovedOnFrom(*alarmsRange_) ||
        (toMs > alarmsRange_->ToMs && (!FollowsNow() || nowMs - alarmsReadAtMs_ >= kAlarmsRereadMs));
    if (reread) {
        alarms_ = store_->Alarms(sensor, fromMs, toMs);
        alarmsRange_ = range;
        alarmsReadAtMs_ = nowMs;
    }
    std::vector<StoredAlarm> shown;
    for (const StoredAlarm& alarm : alarms_) {
        if (alarm.TimeMs >= fromMs && alarm.TimeMs <= toMs)
            shown.push_back(alarm);
    }
    if (shown != shownAlarms_ || reread) {
        shownAlarms_ = std::move(shown);
        QSettings settings;
        alarmList_->Show(
            shownAlarms_, [&settings](const std::string& id) { return SensorPreferences::Label(settings, id); });
    }
    alarmMarkers_->Show(fromMs, toMs, shownAlarms_);
    return reread;
}

void HistoryWindow::ShowTitle(const std::string& sensor, bool nameMayHaveChanged)
{
    if (titleSensor_ == sensor && !nameMayHaveChanged)
        return;
    titleSensor_ = sensor;
    if (sensor.empty()) {
        setWindowTitle(QStringLiteral("История"));
        return;
    }
    QSettings settings;
    setWindowTitle(QStringLiteral("История — ") + SensorPreferences::Label(settings, sensor));
}

QString HistoryWindow::MinuteHoverText(std::int64_t timeMs) const
{
    const QString time = QDateTime::fromMSecsSinceEpoch(timeMs).toString(QStringLiteral("dd.MM.yy HH:mm"));
    const MinuteColumn* nearest = nullptr;
    std::int64_t nearestMs = std::numeric_limits<std::int64_t>::max();
    for (const MinuteStretch& stretch : chart_->MinuteStretches()) {
        for (const MinuteColumn& column : stretch) {
            const std::int64_t away =
                timeMs < column.StartMs ? column.StartMs - timeMs : std::max<std::int64_t>(0, timeMs - column.EndMs);
            if (away < nearestMs) {
                nearestMs = away;
                nearest = &column;
            }
        }
    }
    if (!nearest || nearestMs > kMsPerMinute)
        return time + QStringLiteral("   нет данных");
    const QLocale locale;
    return time +
        QStringLiteral("   %1…%2 °С (ср. %3)   %4…%5 % (ср. %6)")
            .arg(nearest->TempMin)
            .arg(nearest->TempMax)
            .arg(locale.toString(nearest->TempMean, 'f', 1))
            .arg(nearest->HumMin)
            .arg(nearest->HumMax)
            .arg(locale.toString(nearest->HumMean, 'f', 1));
}

QString HistoryWindow::HoverText(std::int64_t timeMs) const
{
    if (Resolution() != HistoryResolution::Readings)
        return MinuteHoverText(timeMs);
    return HistoryHoverText(source_, timeMs);
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    levelView_->Reread();
    Redraw();
    redrawTimer_->start();
}

void HistoryWindow::hideEvent(QHideEvent* event)
{
    redrawTimer_->stop();
    QWidget::hideEvent(event);
}

bool HistoryWindow::SaveCsv(const QString& path, QString* error) const
{
    const bool fromMinutes = Resolution() != HistoryResolution::Readings;
    std::vector<StoredMinute> minutes;
    bool saved = false;
    if (fromMinutes) {
        // Minute rows even where the chart drew hours.
        const std::string sensor = source_.MinutesRange() ? source_.MinutesRange()->Sensor : ShownSensor();
        minutes =
            Resolution() == HistoryResolution::Minutes ? source_.Minutes() : store_->Minutes(sensor, FromMs(), ToMs());
        saved = SaveText(MinutesCsv(minutes, FromMs(), ToMs()), path, error);
    } else {
        saved = SaveHistoryCsv(source_.Readings(FromMs(), ToMs()), path, error);
    }
    if (!saved)
        return false;
    const std::string sensor = ShownSensor();
    const QString levelPath = LevelCsvPath(path);
    QString levelError;
    if (SaveText(
            LevelCsv(sensor, levelView_->CsvRows(source_, fromMinutes ? &minutes : nullptr, sensor, FromMs(), ToMs())),
            levelPath, &levelError))
        return true;
    // The readings went out; the message names the file that did not.
    if (error)
        *error = levelPath + QStringLiteral(": ") + levelError;
    return false;
}

bool HistoryWindow::SavePng(const QString& path, QString* error) const
{
    return SaveWidgetPng(*chartBox_, path, error);
}

void HistoryWindow::SaveClick()
{
    const QString suggested =
        QStringLiteral("history-") + QDateTime::fromMSecsSinceEpoch(ToMs()).toString(QStringLiteral("yyyyMMdd-HHmm"));
    HistorySaveDialog dialog(this, suggested);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString path = dialog.ChosenPath();
    if (path.isEmpty())
        return;
    // The dialog asked about the file chosen; the one beside it is asked here.
    if (dialog.ChosenType() == HistorySaveDialog::FileType::Csv && QFileInfo::exists(LevelCsvPath(path)) &&
        QMessageBox::question(this, windowTitle(),
            QStringLiteral("Файл %1 уже есть. Заменить его?").arg(LevelCsvPath(path))) != QMessageBox::Yes)
        return;
    QString error;
    const bool saved =
        dialog.ChosenType() == HistorySaveDialog::FileType::Png ? SavePng(path, &error) : SaveCsv(path, &error);
    if (!saved)
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Не удалось сохранить %1: %2").arg(path, error));
}
