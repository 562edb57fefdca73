#pragma once

#include <QString>

#include "level_figures.h"

// The LEVEL output's figures in the window's words (level_figures.h works
// them out).

// One line for the window, Russian, numbers in the user's locale, "—" for a
// figure not known.
QString LevelFiguresText(const LevelFigures& figures);
// A duration as the window says it: "45 с", "12 мин", "2 ч 05 мин".
QString LevelDurationText(double ms);
