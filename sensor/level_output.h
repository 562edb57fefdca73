#pragma once

#include <cstdint>
#include <optional>

// How the sensor drives its LEVEL output, shared by the simulated sensor and
// the USB-gadget emulator so both behave alike.
//
// Each of temperature and humidity drives a switch with hysteresis; the order
// of its two thresholds picks the direction:
//   on > off (e.g. cooling, drying): switches on when the reading is >= on,
//     off when it is <= off;
//   on < off (e.g. heating, humidifying): switches on when the reading is
//     <= on, off when it is >= off;
//   on == off: on exactly while the reading is >= on.
// Between the thresholds a switch keeps its state (both start off). The
// output is active while either switch is on; the pin level is the active
// state when ActLevel is non-zero, the inverse when it is 0.
class LevelOutput {
public:
    // Recomputes the switches from a new reading or new settings and returns
    // the pin level, 1 or 0.
    std::uint8_t Update(std::uint8_t temp, std::uint8_t hum, std::uint8_t ton, std::uint8_t toff, std::uint8_t hon,
        std::uint8_t hoff, std::uint8_t actLevel) noexcept
    {
        tempOn_ = Switch(tempOn_, temp, ton, toff);
        humOn_ = Switch(humOn_, hum, hon, hoff);
        const bool active = tempOn_ || humOn_;
        return (actLevel != 0) == active ? 1 : 0;
    }

    // What one switch's reading alone decides: on or off past a threshold,
    // none between them, where the switch keeps its state.
    static std::optional<bool> Decided(std::uint8_t reading, std::uint8_t on, std::uint8_t off) noexcept
    {
        if (on == off)
            return reading >= on;
        if (on > off) {
            if (reading >= on)
                return true;
            if (reading <= off)
                return false;
        } else {
            if (reading <= on)
                return true;
            if (reading >= off)
                return false;
        }
        return std::nullopt;
    }

private:
    static bool Switch(bool wasOn, std::uint8_t reading, std::uint8_t on, std::uint8_t off) noexcept
    {
        return Decided(reading, on, off).value_or(wasOn);
    }

    bool tempOn_ = false;
    bool humOn_ = false;
};
