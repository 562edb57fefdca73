#pragma once

#include <QString>

struct StoreStatus;

// What the displays' tooltip and the history window say while history is
// not being kept, with the reason; empty while it is.
QString HistoryNotKeptText(const StoreStatus& status);
// The same for a window with no store at all, for `reason`.
QString HistoryNotKeptText(const QString& reason);
