/*
 * Draws the chart's legend as a widget of its own, wrapping the entries into as many rows as its
 * width needs. Follow rebuilds the entries from the chart's line and area series, and it lays out
 * and repaints only when they differ from those kept. Lay places each entry and its swatch for a
 * given width and returns the height they take. heightForWidth, sizeHint, Follow and resizeEvent
 * all rely on it, so the height keeps pace with the width. paintEvent draws from the places Lay
 * stored.
 */
#include "history_legend.h"

#include <algorithm>

#include <QAreaSeries>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>

namespace {
constexpr int kGap = 14; // between entries
constexpr int kSwatchGap = 5; // between a swatch and its text
} // namespace

HistoryLegend::HistoryLegend(QChart* chart, QWidget* parent) : QWidget(parent), chart_(chart)
{
    chart_->legend()->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HistoryLegend::Follow()
{
    std::vector<Entry> entries;
    for (const QAbstractSeries* series : chart_->series()) {
        const QVariant shown = series->property(kShownProperty);
        // A series never marked has no valid property and is shown. Only an explicit false leaves
        // it out, as does an empty name.
        if (series->name().isEmpty() || (shown.isValid() && !shown.toBool()))
            continue;
        Entry entry;
        entry.Text = series->name();
        if (const auto* line = qobject_cast<const QLineSeries*>(series)) {
            entry.Line = true;
            entry.Pen = line->pen();
        } else if (const auto* area = qobject_cast<const QAreaSeries*>(series)) {
            entry.Brush = area->brush();
        } else {
            // Any series that is neither a line nor an area has no swatch here and is left out.
            continue;
        }
        entries.push_back(entry);
    }
    // Comparing before storing means a repeated Follow with nothing changed costs no relayout or
    // repaint.
    const bool same = entries.size() == entries_.size() &&
        std::equal(entries.begin(), entries.end(), entries_.begin(), [](const Entry& a, const Entry& b) {
            return a.Text == b.Text && a.Line == b.Line && a.Pen == b.Pen && a.Brush == b.Brush;
        });
    if (same)
        return;
    entries_ = std::move(entries);
    const int before = height();
    // The height is never less than one row, even with no entries, which matches minimumSizeHint.
    // Only a changed height needs the layout to ask again.
    if (std::max(Lay(entries_, width()), fontMetrics().height() + 4) != before)
        updateGeometry();
    update();
}

int HistoryLegend::Lay(std::vector<Entry>& entries, int width) const
{
    const QFontMetrics metrics = fontMetrics();
    const int rowHeight = metrics.height() + 4;
    // With a font 16 px high, the swatch is 24 px wide.
    const int swatchWidth = metrics.height() * 3 / 2;
    int x = 0;
    int y = 0;
    for (Entry& entry : entries) {
        // Continuing that example, text 80 px wide gives an entry 24 + 5 + 80 = 109 px wide.
        const int entryWidth = swatchWidth + kSwatchGap + metrics.horizontalAdvance(entry.Text);
        // A row holds what fits; an entry wider than the row gets one of its own.
        if (x > 0 && x + entryWidth > width) {
            // At a width of 300, entries of 109 px sit at x = 0 and x = 123. A third would start
            // at 246, and 246 + 109 > 300, so it starts a new row.
            x = 0;
            y += rowHeight;
        }
        entry.Place = QRect(x, y, entryWidth, rowHeight);
        // A line's swatch takes the full row height, and the line is drawn through its centre. A
        // band's square is half the font height plus 2, centred vertically in the row.
        const int swatchHeight = entry.Line ? rowHeight : metrics.height() / 2 + 2;
        entry.Swatch = QRect(x, y + (rowHeight - swatchHeight) / 2, swatchWidth, swatchHeight);
        x += entryWidth + kGap;
    }
    // No entries take no height; callers raise this to one row.
    return entries.empty() ? 0 : y + rowHeight;
}

int HistoryLegend::heightForWidth(int width) const
{
    // Lays out a copy, so this const query leaves the placed entries untouched.
    std::vector<Entry> entries = entries_;
    return std::max(Lay(entries, width), fontMetrics().height() + 4);
}

QSize HistoryLegend::sizeHint() const
{
    // Before it is laid out its width is not known: the window's is near it.
    const int width = std::max(this->width(), window()->width() - 20);
    return {width, heightForWidth(width)};
}

QSize HistoryLegend::minimumSizeHint() const
{
    // Its height follows its width (heightForWidth); the least is a row.
    return {0, fontMetrics().height() + 4};
}

void HistoryLegend::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Stores the places for the new width, which paintEvent uses. If the height this needs differs
    // from the current one, the layout is told to ask heightForWidth again.
    const int before = Lay(entries_, width());
    if (before != height())
        updateGeometry();
}

void HistoryLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rows centred, as a chart's legend is.
    for (const Entry& entry : entries_) {
        if (entry.Line) {
            QPen pen = entry.Pen;
            // The pen is at least 2 px wide, so thin dashes still show in a small swatch.
            pen.setWidthF(std::max<qreal>(pen.widthF(), 2));
            painter.setPen(pen);
            const int y = entry.Swatch.center().y();
            painter.drawLine(entry.Swatch.left(), y, entry.Swatch.right(), y);
        } else {
            painter.setPen(Qt::NoPen);
            QBrush brush = entry.Brush;
            QColor colour = brush.color();
            // A translucent band's square as strong as it shows over white.
            painter.fillRect(entry.Swatch, Qt::white);
            painter.fillRect(entry.Swatch, colour);
            // A border darker than the fill outlines the square.
            painter.setPen(QPen(colour.darker(130), 1));
            painter.drawRect(entry.Swatch.adjusted(0, 0, -1, -1));
        }
        painter.setPen(palette().color(QPalette::WindowText));
        // The text starts after the swatch and its gap, inside the entry's place.
        const QRect text = entry.Place.adjusted(entry.Swatch.width() + kSwatchGap, 0, 0, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, entry.Text);
    }
}
