#include "segment_display.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <cstdint>

namespace {

// Segments as bits: A top, B upper right, C lower right, D bottom,
// E lower left, F upper left, G middle.
enum Segment : std::uint8_t {
    SegA = 1U << 0U,
    SegB = 1U << 1U,
    SegC = 1U << 2U,
    SegD = 1U << 3U,
    SegE = 1U << 4U,
    SegF = 1U << 5U,
    SegG = 1U << 6U,
};
constexpr int kSegmentCount = 7;

struct Glyph {
    char16_t character;
    std::uint8_t segments;
};

constexpr std::array<Glyph, 12> kGlyphs{{
    {u'0', SegA | SegB | SegC | SegD | SegE | SegF},
    {u'1', SegB | SegC},
    {u'2', SegA | SegB | SegD | SegE | SegG},
    {u'3', SegA | SegB | SegC | SegD | SegG},
    {u'4', SegB | SegC | SegF | SegG},
    {u'5', SegA | SegC | SegD | SegF | SegG},
    {u'6', SegA | SegC | SegD | SegE | SegF | SegG},
    {u'7', SegA | SegB | SegC},
    {u'8', SegA | SegB | SegC | SegD | SegE | SegF | SegG},
    {u'9', SegA | SegB | SegC | SegD | SegF | SegG},
    {u'-', SegG},
    {u' ', 0},
}};

constexpr const Glyph* findGlyph(char16_t character)
{
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.character == character)
            return &glyph;
    }
    return nullptr;
}

constexpr std::uint8_t segmentsOf(QChar character)
{
    const Glyph* glyph = findGlyph(character.unicode());
    return glyph != nullptr ? glyph->segments : std::uint8_t{0};
}

// A character the digit cannot show is kept as a blank, so that text()
// reads back what is on the display.
QChar shownCharacter(QChar character)
{
    return findGlyph(character.unicode()) != nullptr ? character : QChar(u' ');
}

// A bar along one axis with 45-degree pointed ends, like a lit segment of a
// real display. Neighbouring bars meet at a cell's corners or at its middle;
// each end is drawn back by gap/sqrt(2) so that the space between two
// neighbouring pointed ends is exactly the segment spacing.
QPolygonF horizontalBar(qreal left, qreal right, qreal y, qreal half)
{
    return QPolygonF({{left, y}, {left + half, y - half}, {right - half, y - half}, {right, y},
        {right - half, y + half}, {left + half, y + half}});
}

QPolygonF verticalBar(qreal top, qreal bottom, qreal x, qreal half)
{
    return QPolygonF({{x, top}, {x + half, top + half}, {x + half, bottom - half}, {x, bottom},
        {x - half, bottom - half}, {x - half, top + half}});
}

// The outline of segment number `segment` (bit `segment` of a glyph) in a cell.
QPolygonF segmentPolygon(int segment, const QRectF& cell)
{
    const qreal half = SegmentDisplay::kSegmentThickness / 2.0;
    const qreal pullBack = SegmentDisplay::kSegmentSpacing / std::sqrt(2.0);
    const qreal left = cell.left() + half;
    const qreal right = cell.right() - half;
    const qreal top = cell.top() + half;
    const qreal middle = cell.center().y();
    const qreal bottom = cell.bottom() - half;
    switch (segment) {
    case 0: return horizontalBar(left + pullBack, right - pullBack, top, half);
    case 1: return verticalBar(top + pullBack, middle - pullBack, right, half);
    case 2: return verticalBar(middle + pullBack, bottom - pullBack, right, half);
    case 3: return horizontalBar(left + pullBack, right - pullBack, bottom, half);
    case 4: return verticalBar(middle + pullBack, bottom - pullBack, left, half);
    case 5: return verticalBar(top + pullBack, middle - pullBack, left, half);
    default: return horizontalBar(left + pullBack, right - pullBack, middle, half);
    }
}

QString digitsText(const std::array<QChar, SegmentDisplay::kDigitCount>& digits)
{
    return QString(digits.data(), SegmentDisplay::kDigitCount);
}

} // namespace

SegmentDisplay::SegmentDisplay(QWidget* parent) : QWidget(parent)
{
    digits_.fill(QChar(u' '));
    setFixedSize(sizeHint());
    setAccessibleName(text());
}

QString SegmentDisplay::text() const
{
    return digitsText(digits_);
}

void SegmentDisplay::setText(const QString& text)
{
    std::array<QChar, kDigitCount> digits{};
    for (qsizetype i = 0; i < kDigitCount; ++i)
        digits[static_cast<std::size_t>(i)] = i < text.size() ? shownCharacter(text[i]) : QChar(u' ');
    if (digits == digits_)
        return;
    digits_ = digits;
    setAccessibleName(this->text());
    update();
}

void SegmentDisplay::setSegmentLitColor(const QColor& color)
{
    if (color == litColor_)
        return;
    litColor_ = color;
    update();
}

void SegmentDisplay::setSegmentUnlitColor(const QColor& color)
{
    if (color == unlitColor_)
        return;
    unlitColor_ = color;
    update();
}

QSize SegmentDisplay::sizeHint() const
{
    return {kDigitCount * kDigitWidth + (kDigitCount - 1) * kDigitSpacing, kDigitHeight};
}

QSize SegmentDisplay::minimumSizeHint() const
{
    return sizeHint();
}

void SegmentDisplay::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int index = 0; index < kDigitCount; ++index)
        paintDigit(painter, index);
}

void SegmentDisplay::paintDigit(QPainter& painter, int index) const
{
    const QRectF cell(index * (kDigitWidth + kDigitSpacing), 0, kDigitWidth, kDigitHeight);
    const std::uint8_t lit = segmentsOf(digits_[static_cast<std::size_t>(index)]);
    for (int segment = 0; segment < kSegmentCount; ++segment) {
        const bool isLit = (lit & (1U << static_cast<unsigned>(segment))) != 0;
        painter.setBrush(isLit ? litColor_ : unlitColor_);
        painter.drawPolygon(segmentPolygon(segment, cell));
    }
}
