#include "windows_error.h"

#include <cwctype>
#include <string_view>
#include <utility>

#include "windows_text.h"

std::string SystemErrorText(DWORD error)
{
    wchar_t buffer[512] = {};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    std::wstring_view text(buffer, length < std::size(buffer) ? length : 0);
    while (!text.empty() && (std::iswspace(static_cast<wint_t>(text.back())) || text.back() == L'.'))
        text.remove_suffix(1);
    std::string words = text.empty() ? std::string("unknown error") : WideToUtf8(text);
    return words + " (error " + std::to_string(error) + ")";
}

HidFailure ErrorFailure(DWORD error) noexcept
{
    switch (error) {
    case ERROR_ACCESS_DENIED: return HidFailure::NoAccess;
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return HidFailure::Gone;
    default: return HidFailure::Io;
    }
}

HidTransfer FailedTransfer(DWORD error)
{
    return HidTransfer::Failed(ErrorFailure(error), SystemErrorText(error));
}

HidOpenResult OpenFailure(const std::string& path, DWORD error)
{
    const HidFailure failure = ErrorFailure(error);
    std::string message = "cannot open " + path + ": " + SystemErrorText(error);
    if (failure == HidFailure::NoAccess)
        message += "; the system or another program holds the device for itself";
    return HidOpenResult::Failed(failure, std::move(message));
}
