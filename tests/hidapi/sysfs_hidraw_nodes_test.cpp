#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hidraw_nodes.h"
#include "report_descriptor.h"

namespace fs = std::filesystem;

namespace {

// A throw-away /sys/class/hidraw: hidrawN/device links to the HID device's
// directory, which holds report_descriptor, as on a real system.
class SysfsHidrawNodesTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sotra-sysfs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "class");
        nodes_ = MakeSysfsHidrawNodes((root_ / "class").string());
    }

    void TearDown() override { fs::remove_all(root_); }

    void AddDevice(const std::string& node, const std::string& instance, const std::vector<std::uint8_t>& descriptor)
    {
        const fs::path device = root_ / "devices" / instance;
        fs::create_directories(device);
        std::ofstream(device / "report_descriptor", std::ios::binary)
            .write(reinterpret_cast<const char*>(descriptor.data()), static_cast<std::streamsize>(descriptor.size()));
        fs::create_directories(root_ / "class" / node);
        fs::create_directory_symlink(fs::path("../../devices") / instance, root_ / "class" / node / "device");
    }

    fs::path root_;
    std::shared_ptr<HidrawNodes> nodes_;
};

TEST_F(SysfsHidrawNodesTest, ReadsDescriptorAndInstanceOfTheNode)
{
    const std::vector<std::uint8_t> descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xC0};
    AddDevice("hidraw3", "0003:16C0:05DF.0007", descriptor);

    std::vector<std::uint8_t> read;
    ASSERT_TRUE(nodes_->ReadReportDescriptor("/dev/hidraw3", read));
    EXPECT_EQ(read, descriptor);
    EXPECT_EQ(nodes_->InstanceName("/dev/hidraw3"), "0003:16C0:05DF.0007");
}

TEST_F(SysfsHidrawNodesTest, OverlongDescriptorIsReadOneBytePastTheCap)
{
    AddDevice("hidraw0", "0003:16C0:05DF.0001", std::vector<std::uint8_t>(3 * kMaxReportDescriptorSize, 0x09));

    std::vector<std::uint8_t> read;
    ASSERT_TRUE(nodes_->ReadReportDescriptor("/dev/hidraw0", read));
    EXPECT_EQ(read.size(), kMaxReportDescriptorSize + 1);
}

TEST_F(SysfsHidrawNodesTest, MissingOrForeignNodesGiveNothing)
{
    AddDevice("hidraw1", "not a name!", {0xC0});
    std::vector<std::uint8_t> read = {1, 2, 3};
    for (const char* node : {"/dev/hidraw9", "/dev/hidraw1x", "/dev/mouse0", ""}) {
        EXPECT_FALSE(nodes_->ReadReportDescriptor(node, read)) << node;
        EXPECT_TRUE(read.empty());
        EXPECT_EQ(nodes_->InstanceName(node), "") << node;
    }
    EXPECT_EQ(nodes_->InstanceName("/dev/hidraw1"), "") << "implausible instance names are not passed on";
}

TEST_F(SysfsHidrawNodesTest, AccessAndAgeOfTheNodeItself)
{
    const fs::path file = root_ / "hidraw5";
    std::ofstream(file).put('x');

    EXPECT_EQ(nodes_->CheckAccess(file.string()), 0);
    EXPECT_EQ(nodes_->CheckAccess((root_ / "gone").string()), ENOENT);
    const std::optional<double> age = nodes_->SecondsSinceChange(file.string());
    ASSERT_TRUE(age.has_value());
    EXPECT_LT(*age, 60.0) << "a file just made is young";
    EXPECT_FALSE(nodes_->SecondsSinceChange((root_ / "gone").string()).has_value());
}

} // namespace
