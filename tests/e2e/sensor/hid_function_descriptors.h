#pragma once

#include <cstdint>
#include <vector>

// What the emulated sensor tells the USB host about itself, as FunctionFS
// wants it written to ep0.
namespace HidFunctionDescriptors {

// A vendor-defined collection with one 32-byte feature report and no report
// IDs: the host adds the report ID byte, so it declares a length of 33.
const std::vector<std::uint8_t>& ReportDescriptor();

// The v2 descriptor blob, full speed only: one HID-class interface, its HID
// class descriptor naming the report descriptor, and one interrupt-IN
// endpoint (usbhid refuses an interface without one).
std::vector<std::uint8_t> FunctionDescriptors();

// A strings blob with no strings: the gadget's own strings come from configfs.
std::vector<std::uint8_t> FunctionStrings();

inline constexpr std::uint8_t kHidDescriptorType = 0x21;
inline constexpr std::uint8_t kReportDescriptorType = 0x22;

} // namespace HidFunctionDescriptors
