#include "shown_text.h"

#include <cstdint>
#include <cstdio>

namespace {
bool Continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at text[at] and its code point; 0 when
// the bytes there are no UTF-8 (a stray continuation, an overlong form, a
// surrogate, past U+10FFFF, cut short).
std::size_t Sequence(std::string_view text, std::size_t at, std::uint32_t& point)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t low = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        low = 0x80;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = 0x800;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = 0x10000;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[at + k]);
        if (!Continuation(byte))
            return 0;
        point = (point << 6) | (byte & 0x3Fu);
    }
    if (point < low || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

std::string Escape(const char* format, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
} // namespace

std::string ShownText(std::string_view text, std::size_t maxChars)
{
    std::string out = "\"";
    std::size_t chars = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        std::string piece;
        std::size_t used = 1;
        if (c == '"' || c == '\\') {
            piece = {'\\', c};
        } else if (byte >= 0x20 && byte < 0x7F) {
            piece = c;
        } else if (c == '\n') {
            piece = "\\n";
        } else if (c == '\r') {
            piece = "\\r";
        } else if (c == '\t') {
            piece = "\\t";
        } else if (c == '\0') {
            piece = "\\0";
        } else if (byte < 0x80) {
            piece = Escape("\\x%02x", byte);
        } else {
            std::uint32_t point = 0;
            used = Sequence(text, at, point);
            if (used == 0) {
                used = 1;
                piece = Escape("\\x%02x", byte);
            } else {
                piece = Escape(point > 0xFFFF ? "\\U%08x" : "\\u%04x", point);
            }
        }
        if (chars + piece.size() > maxChars) {
            out += "…";
            break;
        }
        out += piece;
        chars += piece.size();
        at += used;
    }
    return out + "\"";
}
