#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hid_backend.h"

// A backend that passes every call on to another one: the base of wrappers
// that change one or two calls (watch nothing, count or tap the handles
// opened) and leave the rest as the inner backend has them.
class ForwardingHidBackend : public HidBackend {
public:
    explicit ForwardingHidBackend(HidBackend& inner) noexcept : inner_(inner) { }

    std::vector<HidDeviceInfo> Enumerate() override { return inner_.Enumerate(); }
    HidOpenResult Open(const std::string& path) override { return inner_.Open(path); }
    std::uint16_t FeatureReportByteLength(const std::string& path) override
    {
        return inner_.FeatureReportByteLength(path);
    }
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop& loop, std::function<void()> onChange) override
    {
        return inner_.WatchChanges(loop, std::move(onChange));
    }

protected:
    HidBackend& Inner() const noexcept { return inner_; }

private:
    HidBackend& inner_;
};
