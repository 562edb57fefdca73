#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "hid_backend.h"

// Passes everything to another backend, counting listings and capability
// queries, and can pretend that no change watch is possible.
class ForwardingBackend final : public HidBackend {
public:
    ForwardingBackend(HidBackend& inner, bool canWatch) : inner_(inner), canWatch_(canWatch) { }

    std::vector<HidDeviceInfo> Enumerate() override
    {
        ++enumerations;
        return inner_.Enumerate();
    }
    HidOpenResult Open(const std::string& path) override { return inner_.Open(path); }
    std::uint16_t FeatureReportByteLength(const std::string& path) override
    {
        ++lengthQueries;
        return inner_.FeatureReportByteLength(path);
    }
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop& loop, std::function<void()> onChange) override
    {
        return canWatch_ ? inner_.WatchChanges(loop, std::move(onChange)) : nullptr;
    }

    std::atomic<int> enumerations{0};
    std::atomic<int> lengthQueries{0};

private:
    HidBackend& inner_;
    bool canWatch_;
};
