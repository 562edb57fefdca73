#pragma once

#include <QChar>
#include <QColor>
#include <QString>
#include <QWidget>

#include <array>

class QPainter;

// A two-digit seven-segment display. Each digit cell is 40 x 60 pixels, the
// cells are 5 pixels apart, and the segments are upright bevelled bars, 6
// pixels thick with 2 pixels between neighbours. There is no decimal point
// and no colon.
//
// The text is dealt to the digits from the left, one character per digit:
// characters beyond the second are dropped, a digit left without one is
// blank. A digit shows 0-9 and '-'; any other character shows as blank.
class SegmentDisplay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QColor segmentLitColor READ segmentLitColor WRITE setSegmentLitColor)
    Q_PROPERTY(QColor segmentUnlitColor READ segmentUnlitColor WRITE setSegmentUnlitColor)

public:
    static constexpr int kDigitCount = 2;
    static constexpr int kDigitWidth = 40;
    static constexpr int kDigitHeight = 60;
    static constexpr int kDigitSpacing = 5;
    static constexpr int kSegmentThickness = 6;
    static constexpr int kSegmentSpacing = 2;

    explicit SegmentDisplay(QWidget* parent = nullptr);

    // What the digits show, one character per digit, a blank digit as a
    // space: after "7" this is "7 ", after "100" it is "10".
    QString text() const;
    void setText(const QString& text);

    QColor segmentLitColor() const { return litColor_; }
    void setSegmentLitColor(const QColor& color);
    QColor segmentUnlitColor() const { return unlitColor_; }
    void setSegmentUnlitColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintDigit(QPainter& painter, int index) const;

    // One character per digit, already reduced to what the digit can show.
    std::array<QChar, kDigitCount> digits_;
    QColor litColor_{255, 0, 0};
    QColor unlitColor_{255, 251, 240};
};
