#pragma once

#include <string>

class HidDevice;

// The id a sensor is known by, stable across unplug and replug into the
// same USB port: the port, else (a backend that names none) the device's
// path. The fleet keeps a sensor's place by it, the window shows it, and
// the writers put it in every row beside the reading.
std::string SensorStableId(const HidDevice& device);
