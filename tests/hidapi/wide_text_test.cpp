#include <string>

#include <gtest/gtest.h>

#include "param_name.h"
#include "wide_text.h"

namespace {

struct Case {
    const char* Name;
    const wchar_t* Text;
    std::size_t MaxUnits;
    std::u16string Expected;
};

class WideText : public testing::TestWithParam<Case> { };

TEST_P(WideText, ConvertsToUtf16WithinCap)
{
    const Case& c = GetParam();
    EXPECT_EQ(WideToUtf16(c.Text, c.MaxUnits), c.Expected);
}

const wchar_t kInvalid[] = {0xD800, L'a', static_cast<wchar_t>(0x110000), 0};

INSTANTIATE_TEST_SUITE_P(Cases, WideText,
    testing::Values(Case{"Null", nullptr, 126, u""}, Case{"Ascii", L"Sotra Sens", 126, u"Sotra Sens"},
        Case{"Cyrillic", L"Сотра", 126, u"Сотра"}, Case{"OutsideBmpBecomesPair", L"a\U0001F321b", 126, u"a\U0001F321b"},
        Case{"SurrogatesAndOutOfRangeReplaced", kInvalid, 126, u"\uFFFDa\uFFFD"},
        Case{"CutAtCap", L"abcdef", 4, u"abcd"}, Case{"PairNotSplitAtCap", L"abc\U0001F321", 4, u"abc"},
        Case{"PairFitsExactly", L"ab\U0001F321", 4, u"ab\U0001F321"}),
    ParamName());

} // namespace
