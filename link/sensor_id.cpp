#include "sensor_id.h"

#include "hid_device.h"

std::string SensorStableId(const HidDevice& device)
{
    return device.PortId().empty() ? device.Path() : device.PortId();
}
