#pragma once

#include <cstddef>
#include <memory>

#include <hidapi/hidapi.h>

// The few hidapi calls the backend makes, behind an interface so tests can
// stand in for the library and its devices. Each method does what the hidapi
// function of the same name does and reports failure the same way (-1 or
// null, with errno set by the system call that failed).
class HidapiCalls {
public:
    virtual ~HidapiCalls() = default;

    virtual int Init() = 0;
    virtual void Exit() = 0;
    // Lists every HID device; free the list with FreeEnumeration.
    virtual hid_device_info* Enumerate() = 0;
    virtual void FreeEnumeration(hid_device_info* devices) = 0;
    virtual hid_device* OpenPath(const char* path) = 0;
    virtual void Close(hid_device* device) = 0;
    virtual int GetFeatureReport(hid_device* device, unsigned char* data, std::size_t length) = 0;
    virtual int SendFeatureReport(hid_device* device, const unsigned char* data, std::size_t length) = 0;
};

// The real library (hidapi-hidraw). hid_init and hid_exit are process-wide,
// so Init and Exit are counted: the library is shut down only when the last
// user has called Exit.
std::shared_ptr<HidapiCalls> MakeHidapiLibraryCalls();
