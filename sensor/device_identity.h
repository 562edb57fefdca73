#pragma once

#include <cstdint>
#include <string_view>

// How the sensor is recognised on USB. The strings are compared exactly:
// same UTF-16 code units, letter case significant, no trimming.
struct DeviceIdentity {
    static constexpr std::uint16_t VendorID = 0x16C0;
    static constexpr std::uint16_t ProductID = 0x05DF;
    static constexpr std::u16string_view VendorName = u"morvena";
    static constexpr std::u16string_view ProductName = u"Sotra Sens";
};

// The one test of whether a device is the sensor: vendor and product IDs and
// both USB strings.
bool IsSensor(std::uint16_t vendorId, std::uint16_t productId, std::u16string_view vendorName,
    std::u16string_view productName) noexcept;
