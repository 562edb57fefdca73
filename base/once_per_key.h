#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

// Lets a message be said once per key (a device path, say) rather than at
// every retry: ShouldSay is true the first time a key is seen, and again only
// when its detail changed or the key was forgotten. Thread-safe.
class OncePerKey {
public:
    bool ShouldSay(const std::string& key, const std::string& detail = {});
    void Forget(const std::string& key);

private:
    // Keys are forgotten when their device goes; the bound keeps a source
    // that never forgets from growing without end.
    static constexpr std::size_t kMaxKeys = 256;

    std::mutex lock_;
    std::unordered_map<std::string, std::string> said_;
};
