#include "windows_text.h"

#include "m_string.h"

// wchar_t is 16 bits wide on Windows, but a distinct type from char16_t:
// copy unit by unit rather than alias one as the other.

std::u16string BoundedWideText(const wchar_t* buffer, std::size_t capacity)
{
    std::u16string text;
    if (buffer == nullptr)
        return text;
    for (std::size_t i = 0; i < capacity && buffer[i] != L'\0'; ++i)
        text.push_back(static_cast<char16_t>(buffer[i]));
    return text;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::u16string units;
    units.reserve(text.size());
    for (wchar_t unit : text)
        units.push_back(static_cast<char16_t>(unit));
    return Utf16ToUtf8(units);
}

std::wstring Utf8ToWide(std::string_view text)
{
    const std::u16string units = Utf8ToUtf16(text);
    std::wstring wide;
    wide.reserve(units.size());
    for (char16_t unit : units)
        wide.push_back(static_cast<wchar_t>(unit));
    return wide;
}
