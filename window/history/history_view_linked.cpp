// Linked into a program that has the history window built in (the tests):
// the form takes this factory and looks for no module.

#include "history_view_factory.h"

namespace {
[[maybe_unused]] const bool registered = (SetLinkedHistoryViewFactory(&sotra_make_history_view), true);
} // namespace
