// Outside text in a message: one line, printable ASCII, escapes for the rest,
// and bounded.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shown_text.h"

namespace {
struct Shown {
    std::string Name;
    std::string Text;
    std::string Expected;
};

class ShownTextCase : public testing::TestWithParam<Shown> { };

TEST_P(ShownTextCase, IsEscaped)
{
    EXPECT_EQ(ShownText(GetParam().Text), GetParam().Expected);
}

std::vector<Shown> Cases()
{
    using namespace std::string_literals;
    return {
        {"port_id", "usb-1-1.4", "\"usb-1-1.4\""},
        {"empty", "", "\"\""},
        {"nul_at_the_end", "usb-1-1.4\0"s, "\"usb-1-1.4\\0\""},
        {"newline_and_tab", "usb-1\n-1.4\t\r", "\"usb-1\\n-1.4\\t\\r\""},
        {"right_to_left_override",
            "usb-\xe2\x80\xae"
            "4.1-1",
            "\"usb-\\u202e4.1-1\""},
        {"cyrillic_look_alike",
            "u\xd1\x95"
            "b-1-1.4",
            "\"u\\u0455b-1-1.4\""},
        {"c1_control",
            "a\xc2\x9b"
            "b",
            "\"a\\u009bb\""},
        {"del_and_escape", "\x7f\x1b[2J", "\"\\x7f\\x1b[2J\""},
        {"outside_the_plane", "\xf0\x9f\x98\x80", "\"\\U0001f600\""},
        {"no_utf8_byte",
            "a\xff"
            "b",
            "\"a\\xffb\""},
        {"overlong_slash", "\xc0\xaf", "\"\\xc0\\xaf\""},
        {"surrogate", "\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
        {"cut_short", "a\xe2\x80", "\"a\\xe2\\x80\""},
        {"quote_and_backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"long", std::string(300, 'u'), "\"" + std::string(64, 'u') + "…\""},
        {"exactly_the_bound", std::string(64, 'u'), "\"" + std::string(64, 'u') + "\""},
        // An escape is never cut in two.
        {"escape_at_the_bound", std::string(63, 'u') + "\n", "\"" + std::string(63, 'u') + "…\""},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, ShownTextCase, testing::ValuesIn(Cases()),
    [](const testing::TestParamInfo<Shown>& param) { return param.param.Name; });
} // namespace
