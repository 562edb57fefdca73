#pragma once

#include <QCheckBox>
#include <QPoint>

// A check box that tells when a mouse button, any button, is released over
// it, whether or not the release toggled it. The keyboard (Space) toggles it
// without a mouseUp, and setChecked from code emits none either.
class MouseUpCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit MouseUpCheckBox(QWidget* parent = nullptr);
    explicit MouseUpCheckBox(const QString& text, QWidget* parent = nullptr);

signals:
    // Emitted after the box has handled the release (a left click has
    // toggled it by then). position is in the box's coordinates.
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
