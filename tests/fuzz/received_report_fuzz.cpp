// Feeds arbitrary bytes to the sensor's decoders as a feature report a
// device could send: the record is taken out of the report, read as a status
// report and written as the probe prints it. Beyond not crashing, each step
// must agree with the bytes it was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "feature_report.h"
#include "status_report.h"
#include "status_report_text.h"

namespace {

constexpr long kStatusTextLines = 10;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<sBaseCmd> record = UnframeRecord(data, size);
    // A record only from a report long enough to carry it, with the marker.
    Require(record.has_value() == (CanCarryRecord(size) && data[kMarkerReportByte] == sBaseCmd::kMarker));
    if (!record)
        return 0;
    Require(std::memcmp(&*record, data + 1, sBaseCmd::kSize) == 0);

    const std::optional<StatusReport> status = DecodeStatusReport(*record);
    Require(status.has_value() == (record->ComID == kComStatus));
    if (!status)
        return 0;
    // What was read is what writing it back gives.
    Require(DecodeStatusReport(EncodeStatusReport(*status)) == status);
    Require(DecodeStatusReport(EncodeStatusReport(*status))->KeptSettings() == status->KeptSettings());

    std::ostringstream text;
    WriteStatusReport(text, *status);
    const std::string printed = text.str();
    Require(std::count(printed.begin(), printed.end(), '\n') == kStatusTextLines);
    Require(printed.find('\0') == std::string::npos); // single bytes print as numbers, never as characters
    return 0;
}
