/*
 * Fixes a label's height, or its holder's, to a given number of text lines in the label's font,
 * and lets the layout ignore its width.
 */
#include "text_rows.h"

#include <QFontMetrics>
#include <QLabel>
#include <QSizePolicy>

namespace {
int RowsHeight(const QLabel& label, int rows)
{
    const QFontMetrics metrics(label.font());
    // Rows times the font's line spacing, plus margin and frame on both sides, plus 2 pixels; for
    // example, 2 rows at a spacing of 14 with no margin or frame give 30.
    return rows * metrics.lineSpacing() + 2 * (label.margin() + label.frameWidth()) + 2;
}
} // namespace

void KeepTextRows(QLabel& label, int rows)
{
    label.setFixedHeight(RowsHeight(label, rows));
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Nor does its width follow the text: the window keeps its size.
    label.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Clears any minimum width, so the layout can shrink the label below its text.
    label.setMinimumWidth(0);
}

void KeepTextRows(QWidget& holder, const QLabel& label, int rows)
{
    holder.setFixedHeight(RowsHeight(label, rows));
    holder.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}
