#pragma once

#include <atomic>
#include <memory>

#include "hid_backend.h"

// Passes everything to another backend and counts the handles it opened that
// are still open, so a run can show none is left behind.
class CountingBackend final : public HidBackend {
public:
    explicit CountingBackend(HidBackend& inner) : inner_(inner) { }

    int OpenHandles() const noexcept { return openHandles_->load(); }

    std::vector<HidDeviceInfo> Enumerate() override { return inner_.Enumerate(); }
    HidOpenResult Open(const std::string& path) override;
    std::uint16_t FeatureReportByteLength(const std::string& path) override
    {
        return inner_.FeatureReportByteLength(path);
    }
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop& loop, std::function<void()> onChange) override
    {
        return inner_.WatchChanges(loop, std::move(onChange));
    }

private:
    HidBackend& inner_;
    // Shared with the handles, which may outlive the backend.
    std::shared_ptr<std::atomic<int>> openHandles_ = std::make_shared<std::atomic<int>>(0);
};
