/*
 * Builds the history window: a toolbar with three checkable range buttons, a hover label and a
 * save button, and the chart below it. Each redraw asks the clock for now and draws from now minus
 * the chosen range's length. A timer redraws every kRedrawMs while the window is shown and stops
 * when it is hidden. The chart getters pass straight through to HistoryChart. Saving writes the
 * range the chart last drew, as CSV or PNG.
 */
#include "history_window.h"

#include <utility>

#include <QButtonGroup>
#include <QChartView>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "history_chart.h"
#include "history_hover.h"
#include "history_save.h"
#include "history_save_dialog.h"

namespace {
constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 480;
} // namespace

// Range lengths in ms; Hour is 60 × 60 × 1000 = 3 600 000.
std::int64_t HistoryWindow::RangeMs(Range range) noexcept
{
    switch (range) {
    case Range::TenMinutes: return 10LL * 60 * 1000;
    case Range::Hour: return 60LL * 60 * 1000;
    case Range::Day: return 24LL * 60 * 60 * 1000;
    }
    // Reached only for a value outside the three enumerators; it falls back to an hour.
    return 60LL * 60 * 1000;
}

HistoryWindow::HistoryWindow(const ReadingHistory& history, Clock clock, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), clock_(std::move(clock))
{
    setWindowTitle(QStringLiteral("История"));
    resize(kDefaultWidth, kDefaultHeight);

    auto* bar = new QHBoxLayout;
    rangeButtons_ = new QButtonGroup(this);
    const std::pair<Range, QString> ranges[] = {{Range::TenMinutes, QStringLiteral("10 мин")},
        {Range::Hour, QStringLiteral("1 ч")}, {Range::Day, QStringLiteral("24 ч")}};
    for (const auto& [range, text] : ranges) {
        auto* button = new QPushButton(text, this);
        button->setCheckable(true);
        // Only the button for the starting range_ (Hour) begins checked; the group is exclusive by
        // default, so checking one unchecks the rest.
        button->setChecked(range == range_);
        // The button's id is the enum's integer value, so idClicked can cast it back and SetRange
        // can look the button up.
        rangeButtons_->addButton(button, static_cast<int>(range));
        bar->addWidget(button);
    }
    connect(rangeButtons_, &QButtonGroup::idClicked, this, [this](int id) { SetRange(static_cast<Range>(id)); });
    hoverLabel_ = new QLabel(this);
    bar->addSpacing(12);
    bar->addWidget(hoverLabel_, 1);
    saveButton_ = new QPushButton(QStringLiteral("Сохранить…"), this);
    connect(saveButton_, &QPushButton::clicked, this, &HistoryWindow::SaveClick);
    bar->addWidget(saveButton_);

    // The hover takes the chart by reference, so it is made after the chart.
    chart_ = std::make_unique<HistoryChart>(history_, this);
    hover_ = std::make_unique<HistoryHover>(history_, *chart_, hoverLabel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(chart_->View(), 1);

    redrawTimer_ = new QTimer(this);
    redrawTimer_->setInterval(kRedrawMs);
    connect(redrawTimer_, &QTimer::timeout, this, &HistoryWindow::Redraw);
    // Drawn once here, so FromMs and ToMs hold a real range before the window is first shown.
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

QLineSeries* HistoryWindow::ThresholdSeries(Threshold which) const noexcept
{
    return chart_->ThresholdSeries(which);
}

const std::vector<HistorySpan>& HistoryWindow::LevelBandSpans() const noexcept
{
    return chart_->LevelBandSpans();
}

void HistoryWindow::SetRange(Range range)
{
    // The button is checked even when the range is unchanged, so a call from code keeps the
    // toolbar in step; the early return below then skips the redraw.
    if (QAbstractButton* button = rangeButtons_->button(static_cast<int>(range)))
        button->setChecked(true);
    if (range_ == range)
        return;
    range_ = range;
    Redraw();
}

void HistoryWindow::Redraw()
{
    // For example, with TenMinutes and a clock of 1 000 000 000 000, the chart draws 999 999 400
    // 000 to 1 000 000 000 000. Seconds are shown only on the ten-minute axis.
    const std::int64_t toMs = clock_();
    chart_->Draw(toMs - RangeMs(range_), toMs,
        range_ == Range::TenMinutes ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QString HistoryWindow::HoverText(std::int64_t timeMs) const
{
    return HistoryHoverText(history_, timeMs);
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Redraws at once because the timer was stopped while hidden and its first tick comes only
    // after kRedrawMs.
    Redraw();
    redrawTimer_->start();
}

void HistoryWindow::hideEvent(QHideEvent* event)
{
    // A hidden window stops redrawing.
    redrawTimer_->stop();
    QWidget::hideEvent(event);
}

bool HistoryWindow::SaveCsv(const QString& path, QString* error) const
{
    // The CSV covers the chart's last drawn range, not a range worked out again from the clock.
    return SaveHistoryCsv(history_, FromMs(), ToMs(), path, error);
}

bool HistoryWindow::SavePng(const QString& path, QString* error) const
{
    return SaveWidgetPng(*ChartView(), path, error);
}

void HistoryWindow::SaveClick()
{
    // The suggested name is the drawn range's end in local time, formatted yyyyMMdd-HHmm.
    const QString suggested =
        QStringLiteral("history-") + QDateTime::fromMSecsSinceEpoch(ToMs()).toString(QStringLiteral("yyyyMMdd-HHmm"));
    HistorySaveDialog dialog(this, suggested);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString path = dialog.ChosenPath();
    // An accepted dialog with an empty path is treated like a cancel.
    if (path.isEmpty())
        return;
    QString error;
    const bool saved =
        dialog.ChosenType() == HistorySaveDialog::FileType::Png ? SavePng(path, &error) : SaveCsv(path, &error);
    // The message shows both the path and the writer's reason.
    if (!saved)
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Не удалось сохранить %1: %2").arg(path, error));
}
