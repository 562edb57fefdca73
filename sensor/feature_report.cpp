#include "feature_report.h"

#include <cstring>

bool FrameRecord(const sBaseCmd& record, std::uint8_t* report, std::size_t length) noexcept
{
    if (!report || !CanCarryRecord(length))
        return false;
    std::memset(report, 0, length);
    report[0] = kReportId;
    std::memcpy(report + 1, &record, sBaseCmd::kSize);
    return true;
}

std::optional<sBaseCmd> UnframeRecord(const std::uint8_t* report, std::size_t received) noexcept
{
    if (!report || !CanCarryRecord(received) || report[kMarkerReportByte] != sBaseCmd::kMarker)
        return std::nullopt;
    sBaseCmd record;
    std::memcpy(&record, report + 1, sBaseCmd::kSize);
    return record;
}
