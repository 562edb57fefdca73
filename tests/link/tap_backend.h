#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "forwarding_hid_backend.h"

// Sits between the HID layer and another backend: keeps every feature report
// sent, whole, and can scribble on the parts of a read report that the link
// must not rely on (report byte 0, bytes after the record).
class TapBackend final : public ForwardingHidBackend {
public:
    explicit TapBackend(HidBackend& inner);

    std::vector<std::vector<std::uint8_t>> SentReports() const;
    // Every report read from now on gets this report ID and these bytes past
    // the record (within what the device delivered).
    void ScribbleOnReads(std::uint8_t reportId, std::uint8_t trailer);

    HidOpenResult Open(const std::string& path) override;

    struct Shared {
        std::mutex Lock;
        std::vector<std::vector<std::uint8_t>> Sent;
        bool Scribble = false;
        std::uint8_t ReportId = 0;
        std::uint8_t Trailer = 0;
    };

private:
    std::shared_ptr<Shared> shared_;
};
