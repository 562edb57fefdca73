// Feeds arbitrary bytes to the settings decoders: the first 32 as a settings
// command as the sensor receives it, and every 8 as a control's value (NaN,
// infinities and huge numbers included) as the window turns it into a byte.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "settings.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= sBaseCmd::kSize) {
        sBaseCmd command;
        std::memcpy(&command, data, sBaseCmd::kSize);
        const Settings settings = DecodeSettingsCommand(command);
        const sBaseCmd again = EncodeSettingsCommand(settings);
        Require(again.ComID == kComSettings && again.Marker == sBaseCmd::kMarker);
        Require(DecodeSettingsCommand(again) == settings);
    }
    for (std::size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data + at, sizeof value);
        const std::uint8_t byte = SettingByte(value);
        if (std::isnan(value))
            Require(byte == 0);
        else if (std::fabs(value) < 1e9) // the low 8 bits of the value truncated toward zero
            Require(byte == static_cast<std::uint8_t>(static_cast<std::int64_t>(std::trunc(value)) & 0xFF));
    }
    return 0;
}
