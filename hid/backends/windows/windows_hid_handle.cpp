#include "windows_hid_handle.h"

#include <climits>
#include <utility>

#include "windows_error.h"

namespace {

// The HID calls take a ULONG length.
bool IsUsableBuffer(const std::uint8_t* data, std::size_t length) noexcept
{
    return data != nullptr && length > 0 && length <= static_cast<std::size_t>(INT_MAX);
}

} // namespace

WindowsHidHandle::WindowsHidHandle(UniqueHandle handle) noexcept : handle_(std::move(handle)) { }

HidTransfer WindowsHidHandle::GetFeatureReport(std::uint8_t* data, std::size_t length)
{
    if (!handle_)
        return FailedTransfer(ERROR_INVALID_HANDLE);
    if (!IsUsableBuffer(data, length))
        return FailedTransfer(ERROR_INVALID_PARAMETER);
    if (!::HidD_GetFeature(handle_.get(), data, static_cast<ULONG>(length)))
        return FailedTransfer(::GetLastError());
    return HidTransfer::Moved(length);
}

HidTransfer WindowsHidHandle::SendFeatureReport(const std::uint8_t* data, std::size_t length)
{
    if (!handle_)
        return FailedTransfer(ERROR_INVALID_HANDLE);
    if (!IsUsableBuffer(data, length))
        return FailedTransfer(ERROR_INVALID_PARAMETER);
    // HidD_SetFeature only reads the buffer; its parameter just lacks const.
    if (!::HidD_SetFeature(handle_.get(), const_cast<std::uint8_t*>(data), static_cast<ULONG>(length)))
        return FailedTransfer(::GetLastError());
    return HidTransfer::Moved(length);
}
