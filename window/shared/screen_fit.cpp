#include "screen_fit.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Before it is shown a window's frame is not known: this is more than the
// title bars and borders of the common desktops, at any scale.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;
} // namespace

QSize FitOnScreen(const QWidget& window, QSize wanted)
{
    const QWidget* near = window.parentWidget() ? window.parentWidget()->window() : &window;
    const QScreen* screen = near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    const QRect available = screen->availableGeometry();
    return {std::max(1, std::min(wanted.width(), available.width() - kFrameWidth)),
        std::max(1, std::min(wanted.height(), available.height() - kFrameHeight))};
}
