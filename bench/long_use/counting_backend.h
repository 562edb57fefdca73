#pragma once

#include <atomic>
#include <memory>

#include "forwarding_hid_backend.h"

// Passes everything to another backend and counts the handles it opened that
// are still open, so a run can show none is left behind.
class CountingBackend final : public ForwardingHidBackend {
public:
    using ForwardingHidBackend::ForwardingHidBackend;

    int OpenHandles() const noexcept { return openHandles_->load(); }

    HidOpenResult Open(const std::string& path) override;

private:
    // Shared with the handles, which may outlive the backend.
    std::shared_ptr<std::atomic<int>> openHandles_ = std::make_shared<std::atomic<int>>(0);
};
