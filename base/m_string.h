#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A counted UTF-16 string that owns its text, used to compose diagnostic
// messages. The buffer is zero-terminated and absent while the string is
// empty. When memory for the text cannot be had, the string is empty.
//
// The first MString made in the process sets the C library's locale to the
// user's default, once (SetUpLocaleOnce).
class MString {
public:
    MString() noexcept;
    MString(const char16_t* text) noexcept; // NOLINT(google-explicit-constructor): texts join naturally
    explicit MString(std::u16string_view text) noexcept;
    explicit MString(std::int64_t value) noexcept;
    MString(const MString& other) noexcept;
    MString(MString&& other) noexcept;
    MString& operator=(const MString& other) noexcept;
    MString& operator=(MString&& other) noexcept;
    MString& operator=(const char16_t* text) noexcept;
    ~MString();

    // Length in UTF-16 code units.
    std::int32_t Length() const noexcept { return length_; }
    bool IsEmpty() const noexcept { return length_ == 0; }
    // The zero-terminated text; an empty text (never null) while empty.
    const char16_t* Text() const noexcept { return text_ ? text_ : u""; }
    std::u16string_view View() const noexcept { return {Text(), static_cast<std::size_t>(length_)}; }
    std::string ToUtf8() const;

    // Length of a zero-terminated text: 0 for none or an empty one.
    static std::int32_t TextLength(const char16_t* text) noexcept;

    friend MString operator+(const MString& a, const MString& b) noexcept;
    friend MString operator+(const char16_t* a, const MString& b) noexcept;
    friend bool operator==(const MString& a, const MString& b) noexcept { return a.View() == b.View(); }

private:
    void Assign(const char16_t* text, std::size_t length) noexcept;
    void Release() noexcept;

    char16_t* text_ = nullptr;
    std::int32_t length_ = 0;
};

// Sets the C library's locale for all categories to the user's default, once
// per process. setlocale is not thread-safe: each program's entry calls this
// before it starts any thread, so the first MString finds it done.
void SetUpLocaleOnce() noexcept;

// Converts UTF-16 (as the device and the log speak) to UTF-8; unpaired
// surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Converts UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
