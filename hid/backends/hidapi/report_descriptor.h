#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The kernel refuses longer descriptors (HID_MAX_DESCRIPTOR_SIZE), so a
// longer one is not a descriptor we can trust.
inline constexpr std::size_t kMaxReportDescriptorSize = 4096;
// Push items nested deeper than this make the descriptor unusable.
inline constexpr std::size_t kMaxGlobalStackDepth = 16;

// What a report descriptor says about the length of its feature reports.
struct FeatureReportLength {
    // The longest feature report in bytes plus one for the report ID byte, as
    // Windows' HidP_GetCaps gives FeatureReportByteLength; 0 when the
    // descriptor is unusable or declares no feature report.
    std::uint16_t ByteLength = 0;
    // Why ByteLength is 0, in English; null when a length was found.
    const char* Problem = nullptr;
};

// Works out the feature report length from the raw descriptor bytes a device
// supplied. Any input is safe: the work is linear in the length, nothing is
// read outside the span, and sizes that do not fit make the result unusable.
FeatureReportLength ParseFeatureReportLength(std::span<const std::uint8_t> descriptor) noexcept;
