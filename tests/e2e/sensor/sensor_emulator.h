#pragma once

#include <memory>
#include <string>
#include <vector>

#include <linux/usb/ch9.h>

#include "configfs_gadget.h"
#include "emulated_sensor.h"
#include "function_fs_endpoint_zero.h"

// The emulated sensor as a USB device: a configfs gadget with the sensor's
// identity, a FunctionFS function answering its control requests from an
// EmulatedSensor, and a control socket through which tests steer it.
// Everything runs on one thread in one poll loop, so the device state needs
// no lock: a control request is served between two USB requests.
//
// Control requests (fields separated by tabs, see ControlProtocol):
//   ping                          OK
//   status                        OK with every value (EmulatedSensor::Describe,
//                                 plus plugged, manufacturer, product, hidraw)
//   set <field> <value>           hum temp toffs ton toff hon hoff actlevel
//                                 disptime marker comid; decimal or 0x..
//   stall-get <n>, stall-set <n>  stall the next n GET_/SET_REPORTs
//   strings <manufacturer> <product>  present other strings (replugs if plugged)
//   unplug, plug, replug          unbind from / bind to the UDC
class SensorEmulator {
public:
    struct Options {
        std::string Name = "sotra"; // gadget and function name
        std::string Udc; // empty: the first UDC found
        std::string ControlSocket; // path of the control socket
        std::string ConfigfsRoot = "/sys/kernel/config";
        std::string FunctionFsMount; // empty: /run/sotra-sensor-emu/<name>
        bool StartPlugged = true;
        ConfigfsGadget::Identity Identity;
    };

    explicit SensorEmulator(Options options);
    ~SensorEmulator();
    SensorEmulator(const SensorEmulator&) = delete;
    SensorEmulator& operator=(const SensorEmulator&) = delete;

    // Serves USB and control requests until SIGTERM or SIGINT; returns the
    // process exit code.
    int Run();

private:
    void OnEndpointZero();
    void OnSetup(const usb_ctrlrequest& setup);
    void OnControlConnection();
    std::string HandleControl(const std::vector<std::string>& fields);
    std::vector<std::pair<std::string, std::string>> Status() const;
    void Plug();
    void Unplug();

    Options options_;
    EmulatedSensor sensor_;
    std::string manufacturer_;
    std::string product_;
    std::unique_ptr<ConfigfsGadget> gadget_;
    std::unique_ptr<FunctionFsEndpointZero> ep0_;
    int listen_ = -1;
    int signals_ = -1;
};

// The first UDC listed in /sys/class/udc, or empty.
std::string FirstUdc();
