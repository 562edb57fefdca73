// Feeds arbitrary bytes to the report descriptor parser, as a device could.
// Beyond not crashing, the result must be consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FeatureReportLength result = ParseFeatureReportLength(std::span<const std::uint8_t>(data, size));
    const bool hasLength = result.ByteLength != 0;
    if (hasLength == (result.Problem != nullptr))
        std::abort(); // a length comes without a problem, and only then
    if (hasLength && (result.ByteLength < 2 || size > kMaxReportDescriptorSize))
        std::abort(); // at least one data byte after the ID; never from an overlong descriptor
    return 0;
}
