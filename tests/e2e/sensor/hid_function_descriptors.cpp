#include "hid_function_descriptors.h"

#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

namespace HidFunctionDescriptors {

namespace {

void PutLe16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFFu));
}

void PutLe32(std::vector<std::uint8_t>& out, unsigned value)
{
    PutLe16(out, value & 0xFFFFu);
    PutLe16(out, (value >> 16) & 0xFFFFu);
}

void SetLe32(std::vector<std::uint8_t>& out, std::size_t at, unsigned value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu);
}

} // namespace

const std::vector<std::uint8_t>& ReportDescriptor()
{
    static const std::vector<std::uint8_t> descriptor{
        0x06, 0x00, 0xFF, // Usage Page (Vendor Defined 0xFF00)
        0x09, 0x01, // Usage (0x01)
        0xA1, 0x01, // Collection (Application)
        0x15, 0x00, //   Logical Minimum (0)
        0x26, 0xFF, 0x00, //   Logical Maximum (255)
        0x75, 0x08, //   Report Size (8)
        0x95, 0x20, //   Report Count (32)
        0x09, 0x01, //   Usage (0x01)
        0xB1, 0x02, //   Feature (Data, Variable, Absolute)
        0xC0, // End Collection
    };
    return descriptor;
}

std::vector<std::uint8_t> FunctionDescriptors()
{
    std::vector<std::uint8_t> blob;
    PutLe32(blob, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    PutLe32(blob, 0); // length, filled in below
    PutLe32(blob, FUNCTIONFS_HAS_FS_DESC);
    PutLe32(blob, 3); // full-speed descriptor count

    // Interface: HID class, no subclass (not a boot device), one endpoint.
    blob.insert(blob.end(), {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, 0, 0, 1, USB_CLASS_HID, 0, 0, 0});
    // HID class descriptor: HID 1.11, one class descriptor, the report's.
    blob.insert(blob.end(), {9, kHidDescriptorType, 0x11, 0x01, 0, 1, kReportDescriptorType});
    PutLe16(blob, static_cast<unsigned>(ReportDescriptor().size()));
    // Interrupt IN endpoint, 64 bytes, every 10 ms; never written to.
    blob.insert(blob.end(), {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, USB_DIR_IN | 1, USB_ENDPOINT_XFER_INT});
    PutLe16(blob, 64);
    blob.push_back(10);

    SetLe32(blob, 4, static_cast<unsigned>(blob.size()));
    return blob;
}

std::vector<std::uint8_t> FunctionStrings()
{
    std::vector<std::uint8_t> blob;
    PutLe32(blob, FUNCTIONFS_STRINGS_MAGIC);
    PutLe32(blob, 16); // length of the whole blob
    PutLe32(blob, 0); // string count
    PutLe32(blob, 0); // language count
    return blob;
}

} // namespace HidFunctionDescriptors
