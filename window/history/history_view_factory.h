#pragma once

#include <QtGlobal>

#include "history_view.h"

// The history window's factory, the one symbol its module exports; the
// programs find it by kHistoryViewFactorySymbol, the tests link it.
extern "C" Q_DECL_EXPORT HistoryView* sotra_make_history_view(const HistoryViewParts& parts);
