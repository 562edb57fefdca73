#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the backend asks the system about a hidraw device node ("/dev/hidraw3"),
// behind an interface so tests can stand in for /dev and /sys.
class HidrawNodes {
public:
    virtual ~HidrawNodes() = default;

    // 0 when the node can be opened for reading and writing, else the errno
    // that open() gave.
    virtual int CheckAccess(const std::string& node) = 0;
    // Seconds since the node's inode last changed (its ctime: creation, or a
    // udev rule changing its permissions); nullopt when it cannot be known.
    virtual std::optional<double> SecondsSinceChange(const std::string& node) = 0;
    // The HID device behind the node, such as "0003:16C0:05DF.0007"; empty
    // when unknown. Unlike the node's name it is never reused for a device
    // plugged in later.
    virtual std::string InstanceName(const std::string& node) = 0;
    // Reads the report descriptor of the device behind the node, at most
    // kMaxReportDescriptorSize + 1 bytes so that an overlong one shows as
    // such; false when it cannot be read.
    virtual bool ReadReportDescriptor(const std::string& node, std::vector<std::uint8_t>& bytes) = 0;
    // The USB port the device behind the node is plugged into, such as
    // "usb-1-1.4" (usb_port_id.h); empty when it is not on USB or unknown.
    virtual std::string UsbPortId(const std::string& /*node*/) { return {}; }
};

// The real system: the node itself and sysfs below sysClassHidraw (where
// each hidrawN directory links to its HID device). The report descriptor is
// world-readable there, so no permission on the node is needed to size it.
std::shared_ptr<HidrawNodes> MakeSysfsHidrawNodes(std::string sysClassHidraw = "/sys/class/hidraw");
