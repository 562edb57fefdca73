#include "wide_text.h"

static_assert(sizeof(wchar_t) == 4, "hidapi's strings are UTF-32 on this platform");

std::u16string WideToUtf16(const wchar_t* text, std::size_t maxUnits)
{
    std::u16string out;
    if (text == nullptr)
        return out;
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        char32_t c = static_cast<char32_t>(*p);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = U'\uFFFD';
        if (c < 0x10000) {
            if (out.size() + 1 > maxUnits)
                break;
            out += static_cast<char16_t>(c);
        } else {
            if (out.size() + 2 > maxUnits)
                break;
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}
