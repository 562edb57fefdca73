#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "hid_backend.h"
#include "hidapi_session.h"

// An open hidraw device. Feature reports travel with the report ID in byte 0;
// the byte counts the kernel gives are passed on as they are.
//
// Once the device is gone (ENODEV) every later call fails at once without
// asking the kernel again.
class HidapiHandle final : public HidHandle {
public:
    // Takes ownership of device, which session's calls opened.
    HidapiHandle(std::shared_ptr<HidapiSession> session, hid_device* device);

    HidTransfer GetFeatureReport(std::uint8_t* data, std::size_t length) override;
    HidTransfer SendFeatureReport(const std::uint8_t* data, std::size_t length) override;

private:
    struct Closer {
        HidapiSession* Session;
        void operator()(hid_device* device) const { Session->Calls().Close(device); }
    };

    HidTransfer Checked(int result, int error, std::size_t length);

    std::shared_ptr<HidapiSession> session_; // declared first: outlives device_
    std::unique_ptr<hid_device, Closer> device_;
    bool gone_ = false;
};
