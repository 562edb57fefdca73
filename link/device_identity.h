#pragma once

#include <cstdint>
#include <string_view>

// How the link recognises the sensor on USB. The strings are compared
// exactly: same UTF-16 code units, letter case significant, no trimming.
struct DeviceIdentity {
    static constexpr std::uint16_t VendorID = 0x16C0;
    static constexpr std::uint16_t ProductID = 0x05DF;
    static constexpr std::string_view VendorName = "morvena";
    static constexpr std::string_view ProductName = "Sotra Sens";

    // True when text is ascii widened to UTF-16.
    static constexpr bool SameText(std::u16string_view text, std::string_view ascii) noexcept
    {
        if (text.size() != ascii.size())
            return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != static_cast<char16_t>(static_cast<unsigned char>(ascii[i])))
                return false;
        }
        return true;
    }
};
