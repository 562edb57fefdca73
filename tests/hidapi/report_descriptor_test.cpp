#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "param_name.h"
#include "report_descriptor.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Repeat(const Bytes& part, std::size_t times)
{
    Bytes all;
    for (std::size_t i = 0; i < times; ++i)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Building blocks, short items unless said otherwise.
const Bytes kVendorApplication = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01}; // usage page, usage, collection
const Bytes kEnd = {0xC0};
const Bytes kBytes8 = {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08}; // logical 0..255, report size 8
Bytes Count(std::uint8_t n)
{
    return {0x95, n};
}
Bytes ReportId(std::uint8_t id)
{
    return {0x85, id};
}
const Bytes kFeature = {0x09, 0x00, 0xB1, 0x02}; // usage, feature (data, var, abs)
const Bytes kInput = {0x09, 0x00, 0x81, 0x02};
const Bytes kOutput = {0x09, 0x00, 0x91, 0x02};
const Bytes kPush = {0xA4};
const Bytes kPop = {0xB4};

// The sensor: one vendor collection with a single 32-byte feature report
// and no report IDs.
const Bytes kSensor = Join({kVendorApplication, kBytes8, Count(32), kFeature, kEnd});

struct Case {
    const char* Name;
    Bytes Descriptor;
    std::uint16_t Expected;
};

class ReportDescriptorLength : public testing::TestWithParam<Case> { };

TEST_P(ReportDescriptorLength, GivesHidPGetCapsFeatureLength)
{
    const Case& c = GetParam();
    const FeatureReportLength result = ParseFeatureReportLength(c.Descriptor);
    EXPECT_EQ(result.ByteLength, c.Expected);
    // A problem is named exactly when there is no length.
    EXPECT_EQ(result.Problem == nullptr, c.Expected != 0) << (result.Problem ? result.Problem : "");
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ReportDescriptorLength,
    testing::Values(Case{"SensorOneReportWithoutId", kSensor, 33},
        // Input and output reports do not count, however long.
        Case{"InputAndOutputIgnored",
            Join({kVendorApplication, kBytes8, Count(64), kInput, Count(200), kOutput, Count(32), kFeature, kEnd}), 33},
        // The longest numbered feature report, plus its ID byte.
        Case{"NumberedReportsLongestWins",
            Join({kVendorApplication, kBytes8, ReportId(1), Count(8), kFeature, ReportId(2), Count(16), kFeature,
                ReportId(3), Count(64), kInput, kEnd}),
            17},
        // Bits of one report ID add up across items and round up to bytes.
        Case{"SameIdSplitAcrossItemsRoundsUp",
            Join({kVendorApplication, ReportId(7), kBytes8, Count(4), kFeature, Bytes{0x75, 0x01}, Count(5), kFeature,
                kEnd}),
            6},
        Case{"ReportIdSwitchesBack",
            Join({kVendorApplication, kBytes8, ReportId(1), Count(10), kFeature, ReportId(2), Count(4), kFeature,
                ReportId(1), Count(10), kFeature, kEnd}),
            21},
        Case{"LongItemSkipped",
            Join({kVendorApplication, Bytes{0xFE, 0x03, 0x10, 0xB1, 0xB1, 0xB1}, kBytes8, Count(32), kFeature, kEnd}),
            33},
        Case{"FourByteItemData",
            Join({kVendorApplication, Bytes{0x77, 0x08, 0x00, 0x00, 0x00, 0x97, 0x20, 0x00, 0x00, 0x00}, kFeature,
                kEnd}),
            33},
        // Push keeps size and count; what was changed in between is undone by Pop.
        Case{"PushPopRestoresGlobals",
            Join({kVendorApplication, kBytes8, Count(32), kPush, Bytes{0x75, 0x10}, Count(100), kInput, kPop, kFeature,
                kEnd}),
            33},
        Case{"PushPopRestoresReportId",
            Join({kVendorApplication, kBytes8, ReportId(1), kPush, ReportId(2), Count(40), kFeature, kPop, Count(2),
                kFeature, kEnd}),
            41},
        Case{"PushAtDepthLimit",
            Join({kVendorApplication, kBytes8, Count(32), Repeat(kPush, kMaxGlobalStackDepth), kFeature,
                Repeat(kPop, kMaxGlobalStackDepth), kEnd}),
            33},
        // Largest report that still fits a 16-bit length: 65534 bytes + ID.
        Case{"LargestLength", Join({kVendorApplication, kBytes8, Bytes{0x96, 0xFE, 0xFF}, kFeature, kEnd}), 0xFFFF},
        Case{"FullSizeDescriptor",
            Join({kVendorApplication, kBytes8, Count(32), kFeature,
                Repeat({0x09, 0x00}, (kMaxReportDescriptorSize - kSensor.size()) / 2), Bytes{0x08}, kEnd}),
            33},

        // Unusable descriptors.
        Case{"Empty", {}, 0}, Case{"NoFeatureReport", Join({kVendorApplication, kBytes8, Count(3), kInput, kEnd}), 0},
        Case{"FeatureOfZeroBits", Join({kVendorApplication, Bytes{0x75, 0x00}, Count(32), kFeature, kEnd}), 0},
        Case{"TruncatedShortItem", Join({kVendorApplication, kBytes8, Count(32), kFeature, Bytes{0x26, 0xFF}}), 0},
        Case{"TruncatedFourByteItem", Join({kVendorApplication, Bytes{0x77, 0x08, 0x00}}), 0},
        Case{"TruncatedLongItemHeader", Join({kSensor, Bytes{0xFE, 0x05}}), 0},
        Case{"TruncatedLongItemData", Join({kSensor, Bytes{0xFE, 0x05, 0x10, 0x01, 0x02}}), 0},
        Case{"AbsurdSizeTimesCount",
            Join({kVendorApplication, Bytes{0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF}, kFeature,
                kEnd}),
            0},
        Case{"OneByteTooLong", Join({kVendorApplication, kBytes8, Bytes{0x96, 0xFF, 0xFF}, kFeature, kEnd}), 0},
        Case{"ManyItemsAddUpTooLong",
            Join({kVendorApplication, kBytes8, Bytes{0x96, 0x00, 0x80}, Repeat(kFeature, 3), kEnd}), 0},
        Case{"ReportIdZero", Join({kVendorApplication, ReportId(0), kBytes8, Count(32), kFeature, kEnd}), 0},
        Case{"ReportIdAbove255",
            Join({kVendorApplication, Bytes{0x86, 0x00, 0x01}, kBytes8, Count(32), kFeature, kEnd}), 0},
        Case{"PopWithoutPush", Join({kVendorApplication, kBytes8, Count(32), kPop, kFeature, kEnd}), 0},
        Case{"PushTooDeep",
            Join({kVendorApplication, kBytes8, Count(32), Repeat(kPush, kMaxGlobalStackDepth + 1), kFeature, kEnd}), 0},
        Case{"EndCollectionNeverOpened", Join({kBytes8, Count(32), kFeature, kEnd}), 0},
        Case{"CollectionLeftOpen", Join({kVendorApplication, kBytes8, Count(32), kFeature}), 0},
        Case{"LongerThanKernelAllows", Join({kSensor, Repeat({0x09, 0x00}, kMaxReportDescriptorSize / 2)}), 0}),
    ParamName());

} // namespace
