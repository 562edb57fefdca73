#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text between Windows' wide strings and the UTF-8 / UTF-16 strings the rest
// of the program speaks.

// The text in a buffer that a device or the system filled: up to the first
// NUL, and never past capacity (a device may fill the buffer to the brim
// without a terminator).
std::u16string BoundedWideText(const wchar_t* buffer, std::size_t capacity);

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);
