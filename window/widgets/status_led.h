#pragma once

#include <QColor>
#include <QWidget>

// A small round lamp, 17 x 17 pixels: lit in colorOn while status is true,
// in colorOff while it is false.
class StatusLed : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool status READ status WRITE setStatus)
    Q_PROPERTY(QColor colorOn READ colorOn WRITE setColorOn)
    Q_PROPERTY(QColor colorOff READ colorOff WRITE setColorOff)

public:
    static constexpr int kSize = 17;

    explicit StatusLed(QWidget* parent = nullptr);

    bool status() const { return status_; }
    void setStatus(bool status);

    QColor colorOn() const { return colorOn_; }
    void setColorOn(const QColor& color);
    QColor colorOff() const { return colorOff_; }
    void setColorOff(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAccessibleName();

    bool status_ = false;
    QColor colorOn_{0, 255, 0};
    QColor colorOff_{160, 160, 164};
};
