#include "report_descriptor.h"

#include <algorithm>
#include <array>

namespace {

// Item types and tags of short items (HID 1.11, 6.2.2).
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2, kReserved = 3 };
constexpr std::uint8_t kTagFeature = 0xB;
constexpr std::uint8_t kTagCollection = 0xA;
constexpr std::uint8_t kTagEndCollection = 0xC;
constexpr std::uint8_t kTagReportSize = 0x7;
constexpr std::uint8_t kTagReportId = 0x8;
constexpr std::uint8_t kTagReportCount = 0x9;
constexpr std::uint8_t kTagPush = 0xA;
constexpr std::uint8_t kTagPop = 0xB;
constexpr std::uint8_t kLongItemPrefix = 0xFE;

// The length is a 16-bit count that includes the report ID byte, so no
// report may hold more bits than this.
constexpr std::uint64_t kMaxReportBits = (0xFFFFu - 1u) * 8u;

// The global items that shape a report; Push and Pop save and restore them.
struct GlobalState {
    std::uint32_t ReportSize = 0;
    std::uint32_t ReportCount = 0;
    std::uint8_t ReportId = 0;
};

FeatureReportLength Unusable(const char* problem) noexcept
{
    return FeatureReportLength{0, problem};
}

} // namespace

FeatureReportLength ParseFeatureReportLength(std::span<const std::uint8_t> descriptor) noexcept
{
    if (descriptor.empty())
        return Unusable("the report descriptor is empty");
    if (descriptor.size() > kMaxReportDescriptorSize)
        return Unusable("the report descriptor is longer than 4096 bytes");

    GlobalState globals;
    std::array<GlobalState, kMaxGlobalStackDepth> stack{};
    std::size_t depth = 0;
    std::size_t openCollections = 0;
    // Feature bits per report ID; ID 0 stands for a device without IDs.
    std::array<std::uint64_t, 256> featureBits{};

    const std::size_t size = descriptor.size();
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t prefix = descriptor[pos];
        const std::size_t left = size - pos - 1; // bytes after the prefix

        if (prefix == kLongItemPrefix) {
            // Long items carry no report structure; skip data size, tag and data.
            if (left < 2 || left - 2 < descriptor[pos + 1])
                return Unusable("the report descriptor ends inside a long item");
            pos += 3 + std::size_t{descriptor[pos + 1]};
            continue;
        }

        std::size_t dataSize = prefix & 0x3u;
        if (dataSize == 3)
            dataSize = 4;
        if (left < dataSize)
            return Unusable("the report descriptor ends inside an item");
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < dataSize; ++k)
            value |= std::uint32_t{descriptor[pos + 1 + k]} << (8 * k);
        pos += 1 + dataSize;

        const auto type = static_cast<std::uint8_t>((prefix >> 2) & 0x3u);
        const auto tag = static_cast<std::uint8_t>(prefix >> 4);
        if (type == kMain) {
            if (tag == kTagFeature) {
                std::uint64_t& bits = featureBits[globals.ReportId];
                bits += std::uint64_t{globals.ReportSize} * globals.ReportCount; // cannot wrap: both < 2^32
                if (bits > kMaxReportBits)
                    return Unusable("a feature report is too long");
            } else if (tag == kTagCollection) {
                ++openCollections;
            } else if (tag == kTagEndCollection) {
                if (openCollections == 0)
                    return Unusable("the report descriptor closes a collection it never opened");
                --openCollections;
            }
        } else if (type == kGlobal) {
            switch (tag) {
            case kTagReportSize: globals.ReportSize = value; break;
            case kTagReportCount: globals.ReportCount = value; break;
            case kTagReportId:
                if (value == 0 || value > 0xFF)
                    return Unusable("the report descriptor uses an invalid report ID");
                globals.ReportId = static_cast<std::uint8_t>(value);
                break;
            case kTagPush:
                if (depth == stack.size())
                    return Unusable("the report descriptor nests Push items too deeply");
                stack[depth++] = globals;
                break;
            case kTagPop:
                if (depth == 0)
                    return Unusable("the report descriptor pops more than it pushed");
                globals = stack[--depth];
                break;
            default: break;
            }
        }
        // Local and reserved items do not change report lengths.
    }

    if (openCollections != 0)
        return Unusable("the report descriptor leaves a collection open");
    const std::uint64_t longestBits = *std::max_element(featureBits.begin(), featureBits.end());
    if (longestBits == 0)
        return Unusable("the report descriptor declares no feature report");
    const std::uint64_t bytes = (longestBits + 7) / 8 + 1; // the report ID byte is counted once
    return FeatureReportLength{static_cast<std::uint16_t>(bytes), nullptr};
}
