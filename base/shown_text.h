#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kShownTextChars = 64;

// Text from outside (a port id, a key of a file) as a message shows it: in
// double quotes, on one line, every byte outside printable ASCII written as
// an escape (\n, \0, \u202e, \xff for a byte that is no UTF-8), backslash and
// quote escaped, at most maxChars characters of it and then "…". Port ids are
// ASCII: a look-alike letter, a direction mark or a hidden NUL shows as what
// it is instead of passing for another sensor's name.
std::string ShownText(std::string_view text, std::size_t maxChars = kShownTextChars);
