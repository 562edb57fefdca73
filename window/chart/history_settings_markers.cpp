/*
 * Paints settings changes over a QChart's plot area as a graphics item owned by the chart. Show
 * keeps only the changes that have an old value differing from the new one and fall within the
 * range. It stores them with the range and repaints only when something differs. paint and X place
 * times through HistoryPlotX on the current plot area, and Texts builds each label with
 * SettingsChangeText. The item's bounds follow the plot area, so it refreshes whenever
 * plotAreaChanged fires.
 */
#include "history_settings_markers.h"

#include <algorithm>
#include <utility>

#include <QChart>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include "history_colours.h"
#include "history_plot_x.h"

namespace {
// Below the alarms' triangles, which sit at the plot's top edge.
constexpr double kLabelTop = 10;
// Space around a label's text, and between the dashed line and its label.
constexpr double kLabelPadding = 3;

QString Polarity(bool activeHigh)
{
    return activeHigh ? QStringLiteral("прямая") : QStringLiteral("обратная");
}
} // namespace

// Each differing numeric field adds "name before → after", and the polarity is given in words; the
// parts are joined with commas. If only Ton moved from 20 to 22, the text is "Ton 20 → 22". If
// nothing differs, the text is empty.
QString SettingsChangeText(const Settings& old, const Settings& now)
{
    QStringList parts;
    const auto number = [&parts](const char* name, int before, int after) {
        if (before != after)
            parts << QStringLiteral("%1 %2 → %3").arg(QLatin1String(name)).arg(before).arg(after);
    };
    number("Ton", old.Ton, now.Ton);
    number("Toff", old.Toff, now.Toff);
    number("Hon", old.Hon, now.Hon);
    number("Hoff", old.Hoff, now.Hoff);
    number("Toffs", old.Toffs, now.Toffs);
    number("Tdisp", old.DispTime, now.DispTime);
    if (old.ActLevel != now.ActLevel)
        parts << QStringLiteral("полярность %1 → %2").arg(Polarity(old.ActLevel), Polarity(now.ActLevel));
    return parts.join(QStringLiteral(", "));
}

HistorySettingsMarkers::HistorySettingsMarkers(QChart* chart) : QGraphicsItem(chart), chart_(chart)
{
    setZValue(kZ);
    // The plot area moves when the axes' labels or the legend change size.
    QObject::connect(chart_, &QChart::plotAreaChanged, chart_, [this] {
        // QGraphicsItem requires prepareGeometryChange before boundingRect changes, so the scene
        // repaints both the old area and the new one.
        prepareGeometryChange();
        update();
    });
}

void HistorySettingsMarkers::Show(
    std::int64_t fromMs, std::int64_t toMs, const std::vector<StoredSettingsChange>& changes)
{
    std::vector<StoredSettingsChange> shown;
    for (const StoredSettingsChange& change : changes) {
        // A change with no old settings, or one whose old and new are equal, is not marked. Times
        // at either end of the range are included.
        if (change.Old && *change.Old != change.New && change.TimeMs >= fromMs && change.TimeMs <= toMs)
            shown.push_back(change);
    }
    // The comparison is with the list already filtered, so identical input in the same range does
    // no repaint.
    const bool same = fromMs == fromMs_ && toMs == toMs_ && shown.size() == changes_.size() &&
        std::equal(shown.begin(), shown.end(), changes_.begin(),
            [](const auto& a, const auto& b) { return a.TimeMs == b.TimeMs && a.Old == b.Old && a.New == b.New; });
    if (same)
        return;
    fromMs_ = fromMs;
    toMs_ = toMs;
    changes_ = std::move(shown);
    update();
}

QStringList HistorySettingsMarkers::Texts() const
{
    QStringList texts;
    // Dereferencing Old relies on Show having kept only changes that have one.
    for (const StoredSettingsChange& change : changes_)
        texts << SettingsChangeText(*change.Old, change.New);
    return texts;
}

double HistorySettingsMarkers::X(std::int64_t timeMs) const
{
    return HistoryPlotX(chart_->plotArea(), fromMs_, toMs_, timeMs);
}

QRectF HistorySettingsMarkers::boundingRect() const
{
    // The labels may reach past the plot's right edge into the axis.
    return chart_->plotArea().adjusted(0, 0, chart_->size().width(), 0);
}

void HistorySettingsMarkers::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // An empty or reversed range draws nothing rather than piling every line at the left edge.
    if (toMs_ <= fromMs_)
        return;
    const QRectF plot = chart_->plotArea();
    const QFontMetricsF metrics(painter->font());
    const QStringList texts = Texts();
    double labelTop = plot.top() + kLabelTop;
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        const double x = X(changes_[i].TimeMs);
        // With antialiasing off, the one-pixel dashed line is drawn without blending.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(kHistorySettingsChangeColour, 1, Qt::DashLine));
        painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        // Right of the line, or left of it near the plot's right edge; each
        // label a line lower than the one before, so close changes stay
        // readable.
        const QString& text = texts[static_cast<qsizetype>(i)];
        const QSizeF size(metrics.horizontalAdvance(text) + 2 * kLabelPadding, metrics.height());
        // With the plot's right edge at 800, a line at x = 700 and a label 120 wide: 700 + 120 + 3
        // = 823 > 800. The label therefore goes left, at 700 − 3 − 120 = 577.
        const double left =
            x + size.width() + kLabelPadding <= plot.right() ? x + kLabelPadding : x - kLabelPadding - size.width();
        const QRectF label(QPointF(left, labelTop), size);
        // A mostly opaque white backing keeps the text readable over the series.
        painter->fillRect(label, QColor(255, 255, 255, 210));
        painter->setPen(kHistorySettingsChangeColour);
        painter->drawText(label, Qt::AlignCenter, text);
        labelTop += size.height();
        // When the next label would pass the plot's bottom, labels start again from the top.
        if (labelTop + size.height() > plot.bottom())
            labelTop = plot.top() + kLabelTop;
    }
}
