#pragma once

#include <string>
#include <string_view>

#include <windows.h>

#include <cfgmgr32.h>

// A sensor's stable name on Windows: the USB port it is plugged into, as the
// USB device node above the HID device describes its location. Unlike the
// interface path or the instance ID it comes back the same after unplug and
// replug into the same port.

// True for the instance ID of a USB device ("USB\VID_16C0&PID_0480\..."), not
// one of its interfaces ("...&MI_00\...") and nothing of another bus.
bool IsUsbDeviceInstanceId(std::string_view instanceId);

// The port id from the USB device node's location, as UTF-8:
// - locationPaths: its "location paths", NUL-separated (a REG_MULTI_SZ); the
//   first that runs through a USB root hub to a USB port gives
//   "usb-PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)#USB(1)";
// - otherwise locationInfo, "Port_#0004.Hub_#0002", gives "usb-hub2-port4".
// Empty when neither looks as the system writes them.
std::string ComposeWindowsUsbPortId(std::string_view locationPaths, std::string_view locationInfo);

// Walks up from a device node (the HID device) to the USB device it belongs
// to and names its port; empty when there is none within a few levels or its
// location cannot be read.
std::string WindowsUsbPortIdAbove(DEVINST device);
