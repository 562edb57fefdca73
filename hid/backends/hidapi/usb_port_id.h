#pragma once

#include <string>
#include <string_view>

// A sensor's stable name on Linux: the USB port it is plugged into, as the
// kernel names the USB device there ("1-1.4": bus 1, root port 1, hub port
// 4). Unlike the hidraw node or the HID instance it comes back the same after
// unplug and replug into the same port.

// "usb-BUS-DEVPATH" from the USB device's sysfs files busnum and devpath
// (trailing whitespace allowed); empty unless both look as the kernel writes
// them: a bus number and a dot-separated chain of port numbers.
std::string ComposeUsbPortId(std::string_view busnum, std::string_view devpath);

// Walks up from a device directory in sysfs (the HID device behind a hidraw
// node) to the USB device it hangs off and names its port; empty when there
// is none within a few levels or its files cannot be read.
std::string UsbPortIdAbove(const std::string& sysfsDeviceDir);
