#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "fake_hidapi_calls.h"
#include "fake_hidraw_nodes.h"
#include "hidapi_backend.h"
#include "hidraw_nodes.h"
#include "usb_port_id.h"

namespace fs = std::filesystem;

namespace {

struct PortCase {
    const char* Busnum;
    const char* Devpath;
    const char* Expected;
};

class ComposeUsbPortIdTest : public testing::TestWithParam<PortCase> { };

TEST_P(ComposeUsbPortIdTest, AcceptsOnlyWhatTheKernelWrites)
{
    const PortCase& c = GetParam();
    EXPECT_EQ(ComposeUsbPortId(c.Busnum, c.Devpath), c.Expected) << c.Busnum << " / " << c.Devpath;
}

INSTANTIATE_TEST_SUITE_P(Cases, ComposeUsbPortIdTest,
    testing::Values(PortCase{"1\n", "1.4\n", "usb-1-1.4"}, PortCase{"3", "2", "usb-3-2"},
        PortCase{"12", "1.2.3.4.5", "usb-12-1.2.3.4.5"}, PortCase{"", "1", ""}, PortCase{"1", "", ""},
        PortCase{"x", "1", ""}, PortCase{"1", "1..2", ""}, PortCase{"1", ".1", ""}, PortCase{"1", "1.", ""},
        PortCase{"1", "1-2", ""}, PortCase{"1234", "1", ""}, PortCase{"1", "1/../2", ""},
        PortCase{"1", "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17", ""}));

// A throw-away sysfs: /class/hidraw/hidraw3/device links into the USB
// device's interface, as the kernel lays it out.
class SysfsUsbPortTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sotra-usbport-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    void AddHidraw(const std::string& node, const fs::path& hidDevice)
    {
        fs::create_directories(root_ / hidDevice);
        fs::create_directories(root_ / "class" / node);
        fs::create_directory_symlink(fs::path("../..") / hidDevice, root_ / "class" / node / "device");
    }
    void Write(const fs::path& file, const std::string& text) { std::ofstream(root_ / file) << text; }

    fs::path root_;
};

TEST_F(SysfsUsbPortTest, NamesThePortOfTheUsbDeviceAbove)
{
    const fs::path usb = "devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.4";
    AddHidraw("hidraw3", usb / "1-1.4:1.0" / "0003:16C0:05DF.0007");
    Write(usb / "busnum", "1\n");
    Write(usb / "devpath", "1.4\n");
    const auto nodes = MakeSysfsHidrawNodes((root_ / "class").string());

    EXPECT_EQ(nodes->UsbPortId("/dev/hidraw3"), "usb-1-1.4");
    EXPECT_EQ(nodes->UsbPortId("/dev/hidraw9"), "") << "no such node";
    EXPECT_EQ(nodes->UsbPortId("/dev/../etc/passwd"), "") << "not a hidraw node";
}

TEST_F(SysfsUsbPortTest, DeviceNotOnUsbHasNoPort)
{
    AddHidraw("hidraw0", "devices/virtual/misc/uhid/0003:16C0:05DF.0001");
    const auto nodes = MakeSysfsHidrawNodes((root_ / "class").string());

    EXPECT_EQ(nodes->UsbPortId("/dev/hidraw0"), "");
}

TEST(HidapiBackendPortTest, EnumerationCarriesPortAndSerial)
{
    auto hidapi = std::make_shared<FakeHidapiCalls>();
    auto nodes = std::make_shared<FakeHidrawNodes>();
    nodes->Nodes["/dev/hidraw3"].Port = "usb-1-1.4";
    hidapi->Devices = {{"/dev/hidraw3", 0x16C0, 0x05DF, L"morvena", L"Sotra Sens", L"A1B2"},
        {"/dev/hidraw4", 0x16C0, 0x05DF, L"morvena", L"Sotra Sens"}};
    HidapiBackend::System system;
    system.Hidapi = hidapi;
    system.Nodes = nodes;
    HidapiBackend backend(std::move(system));

    const std::vector<HidDeviceInfo> devices = backend.Enumerate();

    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].PortId, "usb-1-1.4");
    EXPECT_EQ(devices[0].Serial, "A1B2");
    EXPECT_EQ(devices[1].PortId, "");
    EXPECT_EQ(devices[1].Serial, "");
}

} // namespace
