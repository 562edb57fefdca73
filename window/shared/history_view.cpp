/*
 * Keeps the linked factory in one atomic, so it may be set and read from any thread.
 */
#include "history_view.h"

#include <atomic>

namespace {
std::atomic<HistoryViewFactory> linkedFactory{nullptr};
} // namespace

void SetLinkedHistoryViewFactory(HistoryViewFactory factory) noexcept
{
    linkedFactory.store(factory);
}

HistoryViewFactory LinkedHistoryViewFactory() noexcept
{
    return linkedFactory.load();
}
