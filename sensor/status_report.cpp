#include "status_report.h"

#include "record_layout.h"

namespace layout = record_layout::status;

void StatusReport::SetKeptSettings(const Settings& settings) noexcept
{
    Toffs = settings.Toffs;
    DispTime = settings.DispTime;
    Ton = settings.Ton;
    Toff = settings.Toff;
    Hon = settings.Hon;
    Hoff = settings.Hoff;
    ActLevel = settings.ActLevel;
}

sBaseCmd EncodeStatusReport(const StatusReport& report) noexcept
{
    sBaseCmd record;
    record.ComID = kComStatus;
    record[layout::Hum] = report.Hum;
    record[layout::Temp] = report.Temp;
    record[layout::Toffs] = static_cast<std::uint8_t>(report.Toffs);
    record[layout::Ton] = report.Ton;
    record[layout::Toff] = report.Toff;
    record[layout::Hon] = report.Hon;
    record[layout::Hoff] = report.Hoff;
    record[layout::ActLevel] = report.ActLevel ? 1 : 0;
    record[layout::LevelOut] = report.LevelOut ? 1 : 0;
    record[layout::DispTime] = report.DispTime;
    return record;
}

std::optional<StatusReport> DecodeStatusReport(const sBaseCmd& record) noexcept
{
    if (record.ComID != kComStatus)
        return std::nullopt;
    StatusReport report;
    report.Hum = record[layout::Hum];
    report.Temp = record[layout::Temp];
    report.Toffs = static_cast<std::int8_t>(record[layout::Toffs]);
    report.Ton = record[layout::Ton];
    report.Toff = record[layout::Toff];
    report.Hon = record[layout::Hon];
    report.Hoff = record[layout::Hoff];
    report.ActLevel = record[layout::ActLevel] != 0;
    report.LevelOut = record[layout::LevelOut] != 0;
    report.DispTime = record[layout::DispTime];
    return report;
}

sBaseCmd MakeStatusRequest() noexcept
{
    sBaseCmd request;
    request.ComID = kComStatus;
    return request;
}
