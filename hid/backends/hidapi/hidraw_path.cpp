#include "hidraw_path.h"

#include <algorithm>

namespace {
constexpr std::string_view kInstanceOpen = " (";
constexpr std::size_t kMaxInstanceName = 64;
constexpr std::size_t kMaxNodeNumberDigits = 9;
} // namespace

std::string ComposeDevicePath(const HidrawDevicePath& path)
{
    if (path.Instance.empty())
        return path.Node;
    return path.Node + std::string(kInstanceOpen) + path.Instance + ")";
}

HidrawDevicePath SplitDevicePath(std::string_view path)
{
    const std::size_t open = path.rfind(kInstanceOpen);
    if (open == std::string_view::npos || path.empty() || path.back() != ')')
        return {std::string(path), {}};
    const std::size_t start = open + kInstanceOpen.size();
    const std::string_view instance = path.substr(start, path.size() - 1 - start);
    if (!IsPlausibleInstanceName(instance))
        return {std::string(path), {}};
    return {std::string(path.substr(0, open)), std::string(instance)};
}

std::optional<std::string> HidrawNodeName(std::string_view node)
{
    const std::size_t slash = node.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? node : node.substr(slash + 1);
    constexpr std::string_view kPrefix = "hidraw";
    if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + kMaxNodeNumberDigits ||
        name.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    const std::string_view number = name.substr(kPrefix.size());
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::string(name);
}

bool IsPlausibleInstanceName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxInstanceName)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ':' || c == '.' ||
            c == '_' || c == '-';
    });
}
