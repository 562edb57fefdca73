#include "once_per_key.h"

bool OncePerKey::ShouldSay(const std::string& key, const std::string& detail)
{
    std::lock_guard lock(lock_);
    const auto it = said_.find(key);
    if (it != said_.end()) {
        if (it->second == detail)
            return false;
        it->second = detail;
        return true;
    }
    if (said_.size() >= kMaxKeys)
        said_.clear();
    said_.emplace(key, detail);
    return true;
}

void OncePerKey::Forget(const std::string& key)
{
    std::lock_guard lock(lock_);
    said_.erase(key);
}
