#include "history_store.h"

#include <limits>
#include <utility>

std::optional<StoredSettingsChange> HistoryStore::SettingsInForce(std::string_view sensor, std::int64_t atMs)
{
    std::vector<StoredSettingsChange> changes = SettingsChanges(sensor, std::numeric_limits<std::int64_t>::min(), atMs);
    if (changes.empty())
        return std::nullopt;
    return std::move(changes.back());
}
