#include "history_level_view.h"

#include <algorithm>
#include <memory>

#include <QChartView>
#include <QLabel>
#include <QVBoxLayout>

#include "history_duty_chart.h"
#include "history_minutes.h"
#include "history_worker.h"
#include "local_days.h"
#include "text_rows.h"

namespace {
LevelFigures FiguresOf(const HistorySource& source, const std::vector<StoredMinute>* minutes, const std::string& sensor,
    std::int64_t fromMs, std::int64_t toMs)
{
    if (minutes)
        return LevelFiguresOfMinutes(LevelMinutesOf(*minutes), fromMs, toMs);
    return LevelFiguresOfReadings(source.Readings(fromMs - ReadingHistory::kGapAfterMs, toMs), sensor, fromMs, toMs);
}
} // namespace

HistoryLevelView::HistoryLevelView(HistoryStore* store, HistoryWorker* worker, QWidget* parent)
    : QWidget(parent), store_(store), worker_(worker)
{
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    // Two lines whatever the figures say: the days' chart under it stays put.
    KeepTextRows(*summary_, 2);
    duty_ = std::make_unique<HistoryDutyChart>(this);
    duty_->View()->setVisible(store_ != nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(summary_);
    layout->addWidget(duty_->View());
}

HistoryLevelView::~HistoryLevelView() = default;

void HistoryLevelView::Show(const HistorySource& readings, const std::vector<StoredMinute>* minutes,
    const std::string& sensor, std::int64_t fromMs, std::int64_t toMs, std::int64_t nowMs)
{
    figures_ = FiguresOf(readings, minutes, sensor, fromMs, toMs);
    const QString text = LevelFiguresText(figures_);
    if (summary_->text() != text) {
        summary_->setText(text);
        summary_->setToolTip(text);
    }

    // Read for the eye only: not while the window is hidden (it is made
    // before it is first shown, and its timer stops while hidden).
    if (!store_ || !isVisible())
        return;
    // The 30 days end with the day holding the range's last moment.
    const std::vector<std::int64_t> starts = LocalDayStarts(toMs - 1, HistoryDutyChart::kDays);
    const HistoryRange key{sensor, starts.front(), toMs / kDaysRereadMs * kDaysRereadMs, HistoryResolution::Minutes};
    if (daysKey_ == key)
        return;
    daysKey_ = key;
    ++daysReads_;
    const auto read = [store = store_, sensor, starts] {
        const std::vector<StoredMinute> kept = store->Minutes(sensor, starts.front(), starts.back() - 1);
        return DailyDuty(LevelMinutesOf(kept), starts);
    };
    if (!worker_) {
        duty_->Show(read(), nowMs);
        return;
    }
    worker_->Post(HistoryWorker::Kind::Days, [this, read, nowMs] {
        auto days = std::make_shared<std::vector<DayDuty>>(read());
        return [this, days, nowMs] { duty_->Show(std::move(*days), nowMs); };
    });
}

std::vector<LevelCsvRow> HistoryLevelView::CsvRows(const HistorySource& readings,
    const std::vector<StoredMinute>* minutes, const std::string& sensor, std::int64_t fromMs, std::int64_t toMs) const
{
    std::vector<LevelCsvRow> rows;
    rows.push_back({true, fromMs, toMs, FiguresOf(readings, minutes, sensor, fromMs, toMs)});
    std::vector<std::int64_t> cuts = LocalDayCuts(fromMs, toMs);
    if (minutes) {
        // DailyDuty's last day ends before its bound; toMs is in the range.
        cuts.back() = toMs + 1;
        for (const DayDuty& day : DailyDuty(LevelMinutesOf(*minutes), cuts))
            rows.push_back({false, day.StartMs, std::min(day.EndMs, toMs), LevelFiguresOfDay(day)});
        return rows;
    }
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        // A day ends just before the next one starts, the range's last at toMs.
        const std::int64_t endMs = i + 2 == cuts.size() ? cuts[i + 1] : cuts[i + 1] - 1;
        rows.push_back({false, cuts[i], cuts[i + 1], FiguresOf(readings, nullptr, sensor, cuts[i], endMs)});
    }
    return rows;
}
