#pragma once

#include <cstddef>
#include <string>

// USB string descriptors hold at most 126 UTF-16 code units; a device string
// longer than this is cut.
inline constexpr std::size_t kMaxDeviceStringUnits = 126;

// Converts a wide string from hidapi (UTF-32 on Linux) to UTF-16, reading at
// most until the terminator or maxUnits code units of output, whichever comes
// first, and never splitting a surrogate pair. Null gives an empty string;
// code points that are not Unicode scalar values become U+FFFD.
std::u16string WideToUtf16(const wchar_t* text, std::size_t maxUnits = kMaxDeviceStringUnits);
