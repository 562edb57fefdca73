#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QPoint>
#include <QString>

class HistoryChart;
class QLabel;
class QWidget;
class HistorySource;

// What the hover line says for a time: the reading nearest to it, or that
// there is none.
QString HistoryHoverText(const HistorySource& source, std::int64_t timeMs);

// Follows the mouse over the chart and tells, in the label and a tooltip, the
// time under it and the reading of then.
class HistoryHover final : public QObject {
public:
    using TextAt = std::function<QString(std::int64_t timeMs)>;
    // Watches the chart's view until destroyed, so it must go before the
    // chart does; the label stays the caller's. `text` says what is known
    // of a time.
    HistoryHover(TextAt text, const HistoryChart& chart, QLabel* label);
    ~HistoryHover() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show(QPoint viewPosition);

    TextAt text_;
    const HistoryChart& chart_;
    QLabel* label_;
    QWidget* viewport_;
};
