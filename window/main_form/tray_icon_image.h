#pragma once

#include <optional>

#include <QImage>

// The tray icon's picture: the temperature in whole degrees on a square,
// the alarm colour while any alarm stands, "--" without a reading. Drawn
// for each size the tray asks for, so the digits stay sharp at 16 and 22 px.
QImage TrayIconImage(std::optional<int> temperature, bool alarm, int sizePx);

// The square's colours, for tests.
inline constexpr QRgb kTrayNormalColour = 0xff2a5d8c;
inline constexpr QRgb kTrayAlarmColour = 0xffd0201a;
