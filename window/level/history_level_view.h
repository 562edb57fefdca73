#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "history_level_summary.h"
#include "history_range.h"
#include "history_source.h"
#include "history_store.h"
#include "level_csv.h"
#include "reading_history.h"
#include "time_units.h"

class HistoryDutyChart;
class HistoryWorker;
class QLabel;

// Under the history chart: the LEVEL output's work over the shown range in a
// line, and its duty cycle per day over the 30 days up to the range's end.
// The figures follow every draw; the days are read from the store, while
// shown, only when the range's last day or the sensor changes, when the
// range's end has moved into another kDaysRereadMs (today's share grows while
// the window follows now), or after Reread().
class HistoryLevelView final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::int64_t kDaysRereadMs = 10 * kMsPerMinute;

    // Without a store there are no kept minutes, and no chart of days. The
    // days (some 43 000 minutes) are read on `worker` (null: at once), which
    // must outlive the view's use of it.
    HistoryLevelView(HistoryStore* store, HistoryWorker* worker, QWidget* parent = nullptr);
    ~HistoryLevelView() override;

    // The range fromMs..toMs of `sensor`: from `minutes` when the window drew
    // kept minutes (null: from the readings). A day ending after nowMs is
    // drawn as under way.
    void Show(const HistorySource& readings, const std::vector<StoredMinute>* minutes, const std::string& sensor,
        std::int64_t fromMs, std::int64_t toMs, std::int64_t nowMs);
    // The days are read again at the next Show() (the window was opened).
    void Reread() noexcept { daysKey_.reset(); }

    // The range's row and its days' for the CSV, from the same source.
    std::vector<LevelCsvRow> CsvRows(const HistorySource& readings, const std::vector<StoredMinute>* minutes,
        const std::string& sensor, std::int64_t fromMs, std::int64_t toMs) const;

    const LevelFigures& Figures() const noexcept { return figures_; }
    QLabel* SummaryLabel() const noexcept { return summary_; }
    HistoryDutyChart* DutyChart() const noexcept { return duty_.get(); }
    // How often the days were read, for tests that they are not at every draw.
    int DaysReads() const noexcept { return daysReads_; }

private:
    HistoryStore* store_;
    HistoryWorker* worker_;
    QLabel* summary_ = nullptr;
    std::unique_ptr<HistoryDutyChart> duty_;
    LevelFigures figures_;
    // The 30 days read, to the start of the kDaysRereadMs holding the
    // range's end.
    std::optional<HistoryRange> daysKey_;
    int daysReads_ = 0;
};
