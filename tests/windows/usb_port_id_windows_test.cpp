#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "running_under_wine.h"
#include "usb_port_id_windows.h"
#include "windows_hid_backend.h"

using namespace std::string_literals;

namespace {

struct InstanceCase {
    std::string Id;
    bool IsUsbDevice;
};

class UsbDeviceInstanceIdTest : public testing::TestWithParam<InstanceCase> { };

TEST_P(UsbDeviceInstanceIdTest, TellsTheUsbDeviceFromItsInterfacesAndOtherBuses)
{
    const InstanceCase& c = GetParam();
    EXPECT_EQ(IsUsbDeviceInstanceId(c.Id), c.IsUsbDevice) << c.Id;
}

INSTANTIATE_TEST_SUITE_P(Cases, UsbDeviceInstanceIdTest,
    testing::Values(InstanceCase{R"(USB\VID_16C0&PID_0480\5&2B1E3F2&0&4)", true},
        InstanceCase{R"(usb\vid_16c0&pid_0480\A1B2C3)", true},
        InstanceCase{R"(USB\VID_16C0&PID_0480&MI_00\6&1A2B3C4D&0&0000)", false},
        InstanceCase{R"(USB\VID_16C0&PID_0480&mi_01\6&1A2B3C4D&0&0001)", false},
        InstanceCase{R"(HID\VID_16C0&PID_0480\7&2F1A5B3C&0&0000)", false},
        InstanceCase{R"(USB\ROOT_HUB30\4&1C2D3E4F&0&0)", false}, InstanceCase{R"(WINEBUS\WINE_MOUSE\0&0000&0)", false},
        InstanceCase{R"(USB\VID_16C0&PID_0480)", false}, InstanceCase{"", false},
        InstanceCase{"USB\\VID_16C0&PID_0480\\" + std::string(300, 'A'), false}));

struct LocationCase {
    std::string Paths; // NUL-separated, as the multi-string property
    std::string Info;
    std::string Expected;
};

class ComposeWindowsUsbPortIdTest : public testing::TestWithParam<LocationCase> { };

TEST_P(ComposeWindowsUsbPortIdTest, AcceptsOnlyWhatTheSystemWrites)
{
    const LocationCase& c = GetParam();
    EXPECT_EQ(ComposeWindowsUsbPortId(c.Paths, c.Info), c.Expected) << c.Paths << " / " << c.Info;
}

const std::string kAcpiPath = "ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#ACPI(RHUB)#ACPI(HS04)";

INSTANTIATE_TEST_SUITE_P(Cases, ComposeWindowsUsbPortIdTest,
    testing::Values(
        // Behind a hub on a root port; both paths the system lists, either order.
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)#USB(1)\0"s + kAcpiPath + "\0\0"s, "Port_#0001.Hub_#0005",
            "usb-PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)#USB(1)"},
        LocationCase{kAcpiPath + "\0PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)\0\0"s, "",
            "usb-PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)"},
        LocationCase{"PCIROOT(0)#PCI(0802)#PCI(0000)#USBROOT(0)#USB(12)", "",
            "usb-PCIROOT(0)#PCI(0802)#PCI(0000)#USBROOT(0)#USB(12)"},
        // No usable path: the hub and port numbers.
        LocationCase{"", "Port_#0004.Hub_#0002", "usb-hub2-port4"},
        LocationCase{"", "Port_#0004.Hub_#0002\0"s, "usb-hub2-port4"},
        LocationCase{kAcpiPath + "\0\0"s, "Port_#0010.Hub_#0001", "usb-hub1-port10"},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)", "Port_#0004.Hub_#0002", "usb-hub2-port4"},
        // Neither looks as the system writes it.
        LocationCase{"", "", ""}, LocationCase{kAcpiPath, "", ""},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)", "", ""}, LocationCase{"PCIROOT(0)#PCI(1400)#USB(4)", "", ""},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)#", "", ""},
        LocationCase{"PCIROOT(0)##USBROOT(0)#USB(4)", "", ""},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB()", "", ""},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4", "", ""},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(x4)", "", ""},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)/../x", "", ""},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)\n", "", ""},
        LocationCase{"PCIROOT(0)#PCI(\xC3\xA9)#USBROOT(0)#USB(4)", "", ""},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)" + std::string(200, 'x') + "#USB(4)", "", ""},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(1234)", "", ""},
        // Only the first few paths are looked at.
        LocationCase{std::string(8, '\0') + "PCIROOT(0)#USBROOT(0)#USB(1)", "", ""},
        LocationCase{"", "Port_#0000.Hub_#0002", ""}, LocationCase{"", "Port_#0004", ""},
        LocationCase{"", "Port_#0004.Hub_#", ""}, LocationCase{"", "Port_#.Hub_#0002", ""},
        LocationCase{"", "Port_#00004.Hub_#0002", ""}, LocationCase{"", "Port_#0004.Hub_#0002x", ""},
        LocationCase{"", "port_#0004.hub_#0002", ""}, LocationCase{"", "0000.0014.0000.004.001.000.000.000.000", ""},
        LocationCase{"", "USB Composite Device", ""},
        LocationCase{"", "Port_#0004.Hub_#" + std::string(500, '1'), ""}));

bool IsWellFormed(const std::string& portId)
{
    return portId.empty() || (portId.rfind("usb-", 0) == 0 && portId.size() <= 256);
}

TEST(WindowsUsbPortId, NoneForTheRootOrANodeThatIsNotThere)
{
    EXPECT_EQ(WindowsUsbPortIdAbove(0xFFFFFFF0u), "");
    // Wine does not hand out the root node; Windows does.
    DEVINST root = 0;
    if (::CM_Locate_DevNodeW(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL) == CR_SUCCESS) {
        EXPECT_EQ(WindowsUsbPortIdAbove(root), "");
    }
}

TEST(WindowsUsbPortId, ListedDevicesCarryAWellFormedPortOrNone)
{
    WindowsHidBackend backend;
    for (const HidDeviceInfo& device : backend.Enumerate()) {
        EXPECT_TRUE(IsWellFormed(device.PortId)) << device.Path << ": " << device.PortId;
        EXPECT_LE(device.Serial.size(), 3u * 126u) << device.Path;
    }
}

TEST(WindowsUsbPortId, WinesOwnDevicesAreOnNoUsbPort)
{
    if (!RunningUnderWine())
        GTEST_SKIP() << "Wine's virtual HID devices exist only under Wine";
    WindowsHidBackend backend;
    const std::vector<HidDeviceInfo> devices = backend.Enumerate();
    ASSERT_FALSE(devices.empty());
    for (const HidDeviceInfo& device : devices)
        EXPECT_EQ(device.PortId, "") << device.Path;
}

} // namespace
