#include "windows_hid_handle.h"

#include <climits>
#include <utility>

namespace {

// The HID calls take a ULONG length and we answer with an int.
bool IsUsableBuffer(const std::uint8_t* data, std::size_t length) noexcept
{
    return data != nullptr && length > 0 && length <= static_cast<std::size_t>(INT_MAX);
}

} // namespace

WindowsHidHandle::WindowsHidHandle(UniqueHandle handle) noexcept : handle_(std::move(handle)) {}

int WindowsHidHandle::GetFeatureReport(std::uint8_t* data, std::size_t length)
{
    if (!handle_ || !IsUsableBuffer(data, length))
        return -1;
    if (!::HidD_GetFeature(handle_.get(), data, static_cast<ULONG>(length)))
        return -1;
    return static_cast<int>(length);
}

int WindowsHidHandle::SendFeatureReport(const std::uint8_t* data, std::size_t length)
{
    if (!handle_ || !IsUsableBuffer(data, length))
        return -1;
    // HidD_SetFeature only reads the buffer; its parameter just lacks const.
    if (!::HidD_SetFeature(handle_.get(), const_cast<std::uint8_t*>(data), static_cast<ULONG>(length)))
        return -1;
    return static_cast<int>(length);
}
