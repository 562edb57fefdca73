#include <gtest/gtest.h>

#include <string>

#include "windows_text.h"

namespace {

struct BoundedCase {
    const char* Name;
    std::wstring Buffer; // may hold NULs of its own
    std::size_t Capacity;
    std::u16string Expected;
};

class BoundedWideTextTest : public ::testing::TestWithParam<BoundedCase> { };

TEST_P(BoundedWideTextTest, StopsAtTheTerminatorOrTheCapacity)
{
    const BoundedCase& c = GetParam();
    EXPECT_EQ(BoundedWideText(c.Buffer.data(), c.Capacity), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Buffers, BoundedWideTextTest,
    ::testing::Values(BoundedCase{"terminated", std::wstring(L"Sotra Sens\0junk", 15), 15, u"Sotra Sens"},
        // A device that fills the buffer to the brim leaves no terminator.
        BoundedCase{"full_without_terminator", L"morvena", 7, u"morvena"},
        BoundedCase{"longer_than_capacity", L"morvena", 3, u"mor"},
        BoundedCase{"empty", std::wstring(L"\0x", 2), 2, u""}, BoundedCase{"no_capacity", L"abc", 0, u""},
        BoundedCase{"cyrillic", L"\x0414\x0430\x0442\x0447\x0438\x043A", 6, u"Датчик"}),
    [](const ::testing::TestParamInfo<BoundedCase>& param) { return std::string(param.param.Name); });

TEST(BoundedWideText, NoBufferGivesEmptyText)
{
    EXPECT_EQ(BoundedWideText(nullptr, 10), u"");
}

TEST(WideUtf8, RoundTripsPathsAndNonAsciiText)
{
    const std::wstring path = L"\\\\?\\hid#vid_16c0&pid_05df#7&1a2b3c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(path)), path);
    EXPECT_EQ(WideToUtf8(L"\x0414\x0430"), "\xD0\x94\xD0\xB0");
    EXPECT_EQ(Utf8ToWide("\xD0\x94\xD0\xB0"), L"\x0414\x0430");
}

} // namespace
