#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "running_under_wine.h"
#include "win32_owners.h"
#include "windows_hid_backend.h"
#include "windows_text.h"

// No sensor is at hand on a build machine. Wine lists HID devices of its own
// (a mouse and a keyboard), which show the listing and opening against the
// system's HID stack; ordinary files and folders, which the same Win32 calls
// accept or refuse, drive the failure paths.

namespace {

const HidDeviceInfo* FindDevice(const std::vector<HidDeviceInfo>& devices, std::u16string_view product)
{
    for (const HidDeviceInfo& device : devices)
        if (device.ProductName == product)
            return &device;
    return nullptr;
}

// A folder of the test's own under the temporary folder, with one file.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH + 1] = {};
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
        ASSERT_GT(length, 0u);
        folder_ = std::wstring(temp, length) + L"sotra-windows-test-" + std::to_wstring(::GetCurrentProcessId());
        ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
        // A non-ASCII name checks that paths cross the UTF-8 boundary intact.
        file_ = folder_ + L"\\\x0434\x0430\x0442\x0447\x0438\x043A.bin";
        UniqueHandle file = OwnFileHandle(
            ::CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
    }
    void TearDown() override
    {
        ::DeleteFileW(file_.c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }

    std::wstring folder_;
    std::wstring file_;
    WindowsHidBackend backend_;
};

TEST(WindowsHidBackend, ListsOnlyDevicesWithAPath)
{
    WindowsHidBackend backend;
    for (const HidDeviceInfo& device : backend.Enumerate())
        EXPECT_FALSE(device.Path.empty());
}

TEST(WindowsHidBackend, ListsWinesOwnDevicesWithTheirIdentity)
{
    if (!RunningUnderWine())
        GTEST_SKIP() << "Wine's virtual HID devices exist only under Wine";
    WindowsHidBackend backend;
    const std::vector<HidDeviceInfo> devices = backend.Enumerate();
    const HidDeviceInfo* mouse = FindDevice(devices, u"Wine HID mouse");
    ASSERT_NE(mouse, nullptr) << devices.size() << " devices listed";
    EXPECT_EQ(mouse->VendorID, 0x845E);
    EXPECT_EQ(mouse->ProductID, 0x0001);
    EXPECT_EQ(mouse->VendorName, u"The Wine Project");
    EXPECT_EQ(mouse->Path.rfind(R"(\\?\hid#)", 0), 0u) << mouse->Path;
}

TEST(WindowsHidBackend, ListedDeviceOpensAndFailsFeatureReportsItDoesNotHave)
{
    if (!RunningUnderWine())
        GTEST_SKIP() << "Wine's virtual HID devices exist only under Wine";
    WindowsHidBackend backend;
    const std::vector<HidDeviceInfo> devices = backend.Enumerate();
    const HidDeviceInfo* mouse = FindDevice(devices, u"Wine HID mouse");
    ASSERT_NE(mouse, nullptr);
    // A mouse declares no feature report.
    EXPECT_EQ(backend.FeatureReportByteLength(mouse->Path), 0);
    HidOpenResult result = backend.Open(mouse->Path);
    ASSERT_NE(result.Handle, nullptr) << result.Message;
    std::uint8_t report[33] = {};
    EXPECT_FALSE(result.Handle->GetFeatureReport(report, sizeof report).Ok());
    EXPECT_FALSE(result.Handle->SendFeatureReport(report, sizeof report).Ok());
}

TEST(WindowsHidBackend, MissingDeviceFailsToOpenWithAReason)
{
    WindowsHidBackend backend;
    const std::string path = "\\\\?\\hid#vid_16c0&pid_05df#gone#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    const HidOpenResult result = backend.Open(path);
    EXPECT_EQ(result.Handle, nullptr);
    EXPECT_FALSE(IsAccessRefusal(result.Failure));
    EXPECT_NE(result.Message.find(path), std::string::npos) << result.Message;
    EXPECT_EQ(backend.FeatureReportByteLength(path), 0);
}

TEST(WindowsHidBackend, PathsThatCannotBeDevicesAreRefused)
{
    WindowsHidBackend backend;
    for (const std::string& path : {std::string(), std::string("C:\\x\0y", 6)}) {
        const HidOpenResult result = backend.Open(path);
        EXPECT_EQ(result.Handle, nullptr);
        EXPECT_FALSE(result.Message.empty());
        EXPECT_EQ(backend.FeatureReportByteLength(path), 0);
    }
}

TEST_F(ScratchFolder, AccessDeniedIsReportedAsSuch)
{
    // Windows refuses to open a folder as a file with ERROR_ACCESS_DENIED.
    const HidOpenResult result = backend_.Open(WideToUtf8(folder_));
    EXPECT_EQ(result.Handle, nullptr);
    EXPECT_EQ(result.Failure, HidFailure::NoAccess) << result.Message;
}

TEST_F(ScratchFolder, HandleThatIsNoHidDeviceFailsEveryTransfer)
{
    HidOpenResult result = backend_.Open(WideToUtf8(file_));
    ASSERT_NE(result.Handle, nullptr) << result.Message;
    std::uint8_t report[33] = {};
    EXPECT_FALSE(result.Handle->GetFeatureReport(report, sizeof report).Ok());
    EXPECT_FALSE(result.Handle->SendFeatureReport(report, sizeof report).Ok());
    EXPECT_EQ(backend_.FeatureReportByteLength(WideToUtf8(file_)), 0);
}

} // namespace
