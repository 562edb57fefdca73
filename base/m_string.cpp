#include "m_string.h"

#include <clocale>
#include <cstring>
#include <mutex>
#include <new>

void SetUpLocaleOnce() noexcept
{
    static std::once_flag once;
    std::call_once(once, [] { std::setlocale(LC_ALL, ""); });
}

MString::MString() noexcept
{
    SetUpLocaleOnce();
}

MString::MString(const char16_t* text) noexcept
{
    SetUpLocaleOnce();
    Assign(text, static_cast<std::size_t>(TextLength(text)));
}

MString::MString(std::u16string_view text) noexcept
{
    SetUpLocaleOnce();
    Assign(text.data(), text.size());
}

MString::MString(std::int64_t value) noexcept
{
    SetUpLocaleOnce();
    // Digits from the least significant end; works for INT64_MIN too, since
    // the magnitude is taken in unsigned arithmetic.
    char16_t digits[24];
    std::size_t pos = sizeof digits / sizeof digits[0];
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[--pos] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[--pos] = u'-';
    Assign(digits + pos, sizeof digits / sizeof digits[0] - pos);
}

MString::MString(const MString& other) noexcept
{
    Assign(other.text_, static_cast<std::size_t>(other.length_));
}

MString::MString(MString&& other) noexcept : text_(other.text_), length_(other.length_)
{
    other.text_ = nullptr;
    other.length_ = 0;
}

MString& MString::operator=(const MString& other) noexcept
{
    if (this != &other)
        Assign(other.text_, static_cast<std::size_t>(other.length_));
    return *this;
}

MString& MString::operator=(MString&& other) noexcept
{
    if (this != &other) {
        Release();
        text_ = other.text_;
        length_ = other.length_;
        other.text_ = nullptr;
        other.length_ = 0;
    }
    return *this;
}

MString& MString::operator=(const char16_t* text) noexcept
{
    Assign(text, static_cast<std::size_t>(TextLength(text)));
    return *this;
}

MString::~MString()
{
    Release();
}

std::int32_t MString::TextLength(const char16_t* text) noexcept
{
    if (!text)
        return 0;
    std::int32_t n = 0;
    while (text[n] != u'\0' && n < INT32_MAX)
        ++n;
    return n;
}

void MString::Assign(const char16_t* text, std::size_t length) noexcept
{
    // Copy first: the text may live inside this string's own buffer.
    char16_t* copy = nullptr;
    if (text && length > 0 && length < static_cast<std::size_t>(INT32_MAX)) {
        copy = new (std::nothrow) char16_t[length + 1];
        if (copy) {
            std::memcpy(copy, text, length * sizeof(char16_t));
            copy[length] = u'\0';
        }
    }
    Release();
    if (copy) {
        text_ = copy;
        length_ = static_cast<std::int32_t>(length);
    }
}

void MString::Release() noexcept
{
    delete[] text_;
    text_ = nullptr;
    length_ = 0;
}

MString operator+(const MString& a, const MString& b) noexcept
{
    const std::size_t total = static_cast<std::size_t>(a.length_) + static_cast<std::size_t>(b.length_);
    MString joined;
    if (total == 0 || total >= static_cast<std::size_t>(INT32_MAX))
        return joined;
    char16_t* text = new (std::nothrow) char16_t[total + 1];
    if (!text)
        return joined;
    if (a.length_ > 0)
        std::memcpy(text, a.text_, static_cast<std::size_t>(a.length_) * sizeof(char16_t));
    if (b.length_ > 0)
        std::memcpy(text + a.length_, b.text_, static_cast<std::size_t>(b.length_) * sizeof(char16_t));
    text[total] = u'\0';
    joined.text_ = text;
    joined.length_ = static_cast<std::int32_t>(total);
    return joined;
}

MString operator+(const char16_t* a, const MString& b) noexcept
{
    return MString(a) + b;
}

std::string MString::ToUtf8() const
{
    return Utf16ToUtf8(View());
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t c = 0;
        if (b0 < 0x80) {
            c = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            c = b0 & 0x1F;
            extra = 1;
        } else if ((b0 & 0xF0) == 0xE0) {
            c = b0 & 0x0F;
            extra = 2;
        } else if ((b0 & 0xF8) == 0xF0) {
            c = b0 & 0x07;
            extra = 3;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        bool ok = i + extra < text.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (b & 0x3F);
        }
        const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += extra + 1;
    }
    return out;
}
