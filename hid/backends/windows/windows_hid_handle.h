#pragma once

#include <cstddef>
#include <cstdint>

#include "hid_backend.h"
#include "win32_owners.h"

// A HID device opened for reading and writing feature reports through the
// HID class driver (HidD_GetFeature / HidD_SetFeature). The calls are
// synchronous: the handle is not opened for overlapped I/O.
class WindowsHidHandle final : public HidHandle {
public:
    explicit WindowsHidHandle(UniqueHandle handle) noexcept;

    // Windows does not say how much the device delivered: a successful call
    // filled the whole buffer, so the result is the buffer's length.
    HidTransfer GetFeatureReport(std::uint8_t* data, std::size_t length) override;
    HidTransfer SendFeatureReport(const std::uint8_t* data, std::size_t length) override;

private:
    UniqueHandle handle_;
};
