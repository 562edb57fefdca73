#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hid_backend.h"

// Sits between the HID layer and another backend: keeps every feature report
// sent, whole, and can scribble on the parts of a read report that the link
// must not rely on (report byte 0, bytes after the record).
class TapBackend final : public HidBackend {
public:
    explicit TapBackend(HidBackend& inner);

    std::vector<std::vector<std::uint8_t>> SentReports() const;
    // Every report read from now on gets this report ID and these bytes past
    // the record (within what the device delivered).
    void ScribbleOnReads(std::uint8_t reportId, std::uint8_t trailer);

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

    struct Shared {
        std::mutex Lock;
        std::vector<std::vector<std::uint8_t>> Sent;
        bool Scribble = false;
        std::uint8_t ReportId = 0;
        std::uint8_t Trailer = 0;
    };

private:
    HidBackend& inner_;
    std::shared_ptr<Shared> shared_;
};
