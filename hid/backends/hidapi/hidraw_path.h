#pragma once

#include <optional>
#include <string>
#include <string_view>

// The device paths this backend lists: the hidraw node, followed by the HID
// device instance in parentheses when it is known, e.g.
// "/dev/hidraw3 (0003:16C0:05DF.0007)". The kernel hands a freed node name
// to the next device; the instance name is never reused, so a sensor that
// left and came back between two listings (as across a suspend) still shows
// as gone and then new, and the stale one is let go.
struct HidrawDevicePath {
    std::string Node;
    std::string Instance; // empty when unknown
};

std::string ComposeDevicePath(const HidrawDevicePath& path);
// Splits a path made by ComposeDevicePath; any other text is taken as a
// node without an instance.
HidrawDevicePath SplitDevicePath(std::string_view path);

// "hidraw3" for "/dev/hidraw3"; nullopt unless the last path element is
// "hidraw" followed by a decimal number, so that the name is safe to put
// into a sysfs path.
std::optional<std::string> HidrawNodeName(std::string_view node);

// True for names like "0003:16C0:05DF.0007": short, and made only of
// letters, digits and ":._-".
bool IsPlausibleInstanceName(std::string_view name);
