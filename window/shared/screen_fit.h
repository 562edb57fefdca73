#pragma once

#include <QSize>

class QWidget;

// The size a window opens at: `wanted`, made smaller where the available
// area of its screen (where the desktop's panels are not) is smaller, with
// room for the title bar the desktop adds above it.
QSize FitOnScreen(const QWidget& window, QSize wanted);
