#include "windows_error.h"

#include <cwctype>
#include <string_view>

#include "windows_text.h"

std::string SystemErrorText(DWORD error)
{
    wchar_t buffer[512] = {};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                          0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    std::wstring_view text(buffer, length < std::size(buffer) ? length : 0);
    while (!text.empty() && (std::iswspace(static_cast<wint_t>(text.back())) || text.back() == L'.'))
        text.remove_suffix(1);
    std::string words = text.empty() ? std::string("unknown error") : WideToUtf8(text);
    return words + " (error " + std::to_string(error) + ")";
}

HidOpenResult OpenFailure(const std::string& path, DWORD error)
{
    HidOpenResult result;
    result.PermissionDenied = error == ERROR_ACCESS_DENIED;
    result.Error = "cannot open " + path + ": " + SystemErrorText(error);
    if (result.PermissionDenied)
        result.Error += "; the system or another program holds the device for itself";
    return result;
}
