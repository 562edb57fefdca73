#include "device_identity.h"

bool IsSensor(std::uint16_t vendorId, std::uint16_t productId, std::u16string_view vendorName,
    std::u16string_view productName) noexcept
{
    return vendorId == DeviceIdentity::VendorID && productId == DeviceIdentity::ProductID &&
        vendorName == DeviceIdentity::VendorName && productName == DeviceIdentity::ProductName;
}
