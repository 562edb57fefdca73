#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <windows.h>

namespace {

// RT_MANIFEST and RT_GROUP_ICON come as narrow names unless UNICODE is set.
const LPCWSTR kManifestType = MAKEINTRESOURCEW(24);
const LPCWSTR kIconGroupType = MAKEINTRESOURCEW(14);

// The bytes of one resource of this program; empty when it has none.
std::string_view Resource(LPCWSTR name, LPCWSTR type)
{
    HRSRC found = ::FindResourceW(nullptr, name, type);
    if (found == nullptr)
        return {};
    HGLOBAL loaded = ::LoadResource(nullptr, found);
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (data == nullptr)
        return {};
    return {static_cast<const char*>(data), ::SizeofResource(nullptr, found)};
}

TEST(WindowsApp, ManifestAsksForWhatTheWindowNeeds)
{
    const std::string_view manifest = Resource(MAKEINTRESOURCEW(1), kManifestType);
    ASSERT_FALSE(manifest.empty()) << "no process manifest";
    for (std::string_view wanted :
        {"PerMonitorV2", "true/pm", "Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"", "level=\"asInvoker\""})
        EXPECT_NE(manifest.find(wanted), std::string_view::npos) << wanted;
}

TEST(WindowsApp, CarriesTheApplicationIcon)
{
    EXPECT_FALSE(Resource(L"IDI_ICON1", kIconGroupType).empty());
    // Explorer and the task bar take the first icon group.
    EXPECT_NE(::LoadIconW(::GetModuleHandleW(nullptr), L"IDI_ICON1"), nullptr);
}

TEST(WindowsApp, VersionDetailsNameTheProgram)
{
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const DWORD size = ::GetFileVersionInfoSizeW(self, nullptr);
    ASSERT_GT(size, 0u);
    std::string info(size, '\0');
    ASSERT_TRUE(::GetFileVersionInfoW(self, 0, size, info.data()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", &value, &length));
    const std::wstring version(static_cast<const wchar_t*>(value), length > 0 ? length - 1 : 0);
    const std::string expected = SOTRA_VERSION;
    EXPECT_EQ(version, std::wstring(expected.begin(), expected.end()));
}

} // namespace
