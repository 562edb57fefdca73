#pragma once

#include <QString>

#include "history_view.h"

// Finds the history window's factory: the one linked into the program when
// there is one (the tests), else the program's module `<program>-history`,
// loaded on the first call and kept loaded. Beside the program (the build
// tree, Windows) or in its private folder under the library folder (an
// install); SOTRA_HISTORY_MODULE, when set, names the file instead.
struct HistoryModuleLoad {
    HistoryViewFactory Factory = nullptr;
    QString Error; // why there is none, the loader's words
};
HistoryModuleLoad LoadHistoryModule();
