#pragma once

#include <string>

// Why the link holds a usable sensor or not, for the window to tell the user.
enum class SensorAvailability {
    Held, // a sensor is held and usable
    NoSensor, // no matching device seen
    NoAccess, // a matching device was seen but could not be opened
    Unusable, // the held device's feature reports leave no room for the record
};

struct SensorStatus {
    SensorAvailability Availability = SensorAvailability::NoSensor;
    std::string Detail; // device path and reason, English; empty with no sensor
};
