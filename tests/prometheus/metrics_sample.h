#pragma once

#include <vector>

#include "sensor_fleet.h"

// Sensors in every state the exposition shows: held and current, held but
// stale, unplugged, one with a serial, ids and a serial that need escaping.
inline std::vector<SensorSnapshot> SampleSensors()
{
    std::vector<SensorSnapshot> sensors(5);
    sensors[0].Id = "usb-1-1.4";
    sensors[0].Serial = "A1\"B\\2\n"; // what a label value must escape
    sensors[0].Held = true;
    // A distinct value in every field, so a family fed from the wrong one shows.
    sensors[0].Last = TimedReading{1'765'790'121'500,
        StatusReport{.Hum = 45,
                                        .Temp = 23,
                                        .Toffs = -2,
                                        .Ton = 11,
                                        .Toff = 8,
                                        .Hon = 61,
                                        .Hoff = 52,
                                        .ActLevel = false,
                                        .LevelOut = true,
                                        .DispTime = 5}};
    sensors[0].LastTimeMs = 1'765'790'121'500;
    sensors[0].Readings = 7;
    sensors[1].Id = "usb-2-3";
    sensors[1].Held = true; // stale: held, no current reading
    sensors[1].LastTimeMs = 1'765'790'100'000;
    sensors[1].ReadErrors = 3;
    sensors[2].Id = "usb-1-2"; // unplugged
    sensors[3].Id = "/dev/hidraw3 (0003:16C0:05DF.0007)";
    sensors[3].Held = true;
    sensors[3].Last = sensors[0].Last;
    sensors[4].Id = "odd \"id\"\\\n";
    return sensors;
}
