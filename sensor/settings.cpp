#include "settings.h"

#include <algorithm>
#include <cmath>

#include "record_layout.h"

namespace layout = record_layout::settings;

sBaseCmd EncodeSettingsCommand(const Settings& settings) noexcept
{
    sBaseCmd command;
    command.ComID = kComSettings;
    command[layout::Ton] = settings.Ton;
    command[layout::Toff] = settings.Toff;
    command[layout::Toffs] = static_cast<std::uint8_t>(settings.Toffs);
    command[layout::Hon] = settings.Hon;
    command[layout::Hoff] = settings.Hoff;
    command[layout::ActLevel] = settings.ActLevel ? 1 : 0;
    command[layout::DispTime] = settings.DispTime;
    return command;
}

Settings DecodeSettingsCommand(const sBaseCmd& command) noexcept
{
    Settings settings;
    settings.Ton = command[layout::Ton];
    settings.Toff = command[layout::Toff];
    settings.Toffs = static_cast<std::int8_t>(command[layout::Toffs]);
    settings.Hon = command[layout::Hon];
    settings.Hoff = command[layout::Hoff];
    settings.ActLevel = command[layout::ActLevel] != 0;
    settings.DispTime = command[layout::DispTime];
    return settings;
}

std::uint8_t SettingByte(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(std::clamp(value, -2147483648.0, 2147483647.0));
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(whole) & 0xFF);
}
