#pragma once

#include <vector>

#include <QBrush>
#include <QPen>
#include <QRect>
#include <QString>
#include <QWidget>

class QChart;

// The history chart's legend, under the chart: every entry whole, in as many
// rows as the window's width needs (Qt Charts' own legend keeps one row or
// one column and cuts the names: "Температур…"). A line's entry is drawn
// with its pen, dashed or dotted as on the chart; a band's as a square of
// its colour. Follow() reads the entries from the chart's series, in their
// order: each named one not marked false in kShownProperty.
class HistoryLegend final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kShownProperty = "legendShown";
    // Marks a series shown in the legend or left out of it.
    static void SetShown(QObject& series, bool shown) { series.setProperty(kShownProperty, shown); }

    struct Entry {
        QString Text;
        bool Line = false; // a line's pen, else a square of Brush
        QPen Pen;
        QBrush Brush;
        QRect Place; // in the widget, with the swatch
        QRect Swatch;
    };

    // Hides the chart's own legend.
    explicit HistoryLegend(QChart* chart, QWidget* parent = nullptr);

    // The chart's series and their markers may have changed.
    void Follow();
    // The entries laid out for the widget's width.
    const std::vector<Entry>& Entries() const noexcept { return entries_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays entries out for `width`; the height they take.
    int Lay(std::vector<Entry>& entries, int width) const;

    QChart* chart_;
    std::vector<Entry> entries_;
};
