#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "hidapi_calls.h"

// Stands in for hidapi: lists the devices a test puts in Listed, opens any
// path, and answers transfers from the scripted steps (a call beyond the
// script fails with EIO). Not thread-safe on purpose: a data race on it
// under ThreadSanitizer means the backend let two calls in at once.
class FakeHidapiCalls final : public HidapiCalls {
public:
    struct Listed {
        const char* Path; // may be null
        unsigned short VendorId;
        unsigned short ProductId;
        const wchar_t* Manufacturer; // may be null
        const wchar_t* Product; // may be null
        const wchar_t* Serial = nullptr;
    };
    // One answer of a transfer: the result, errno with it, and for a read the
    // bytes placed at the start of the buffer.
    struct Step {
        int Result;
        int Error = 0;
        std::vector<unsigned char> Fill = {};
    };

    std::vector<Listed> Devices;
    int InitResult = 0;
    bool OpenFails = false;
    std::deque<Step> Gets;
    std::deque<Step> Sends;

    // What happened, in order: "init", "exit", "enumerate", "free", "open <path>", "close".
    std::vector<std::string> Calls;
    std::vector<std::size_t> TransferLengths;
    std::vector<unsigned char> LastSent;

    int Init() override
    {
        Calls.push_back("init");
        return InitResult;
    }
    void Exit() override { Calls.push_back("exit"); }

    hid_device_info* Enumerate() override
    {
        Calls.push_back("enumerate");
        list_.assign(Devices.size(), hid_device_info{});
        for (std::size_t i = 0; i < Devices.size(); ++i) {
            hid_device_info& info = list_[i];
            info.path = const_cast<char*>(Devices[i].Path);
            info.vendor_id = Devices[i].VendorId;
            info.product_id = Devices[i].ProductId;
            info.manufacturer_string = const_cast<wchar_t*>(Devices[i].Manufacturer);
            info.product_string = const_cast<wchar_t*>(Devices[i].Product);
            info.serial_number = const_cast<wchar_t*>(Devices[i].Serial);
            info.next = i + 1 < Devices.size() ? &list_[i + 1] : nullptr;
        }
        return list_.empty() ? nullptr : list_.data();
    }

    void FreeEnumeration(hid_device_info* devices) override
    {
        if (devices != nullptr)
            Calls.push_back("free");
    }

    hid_device* OpenPath(const char* path) override
    {
        Calls.push_back(std::string("open ") + path);
        if (OpenFails)
            return nullptr;
        return reinterpret_cast<hid_device*>(&deviceToken_);
    }

    void Close(hid_device* device) override
    {
        if (device == reinterpret_cast<hid_device*>(&deviceToken_))
            Calls.push_back("close");
    }

    int GetFeatureReport(hid_device*, unsigned char* data, std::size_t length) override
    {
        TransferLengths.push_back(length);
        const Step step = Next(Gets);
        if (!step.Fill.empty())
            std::memcpy(data, step.Fill.data(), std::min(step.Fill.size(), length));
        errno = step.Error;
        return step.Result;
    }

    int SendFeatureReport(hid_device*, const unsigned char* data, std::size_t length) override
    {
        TransferLengths.push_back(length);
        LastSent.assign(data, data + length);
        const Step step = Next(Sends);
        errno = step.Error;
        return step.Result;
    }

private:
    static Step Next(std::deque<Step>& steps)
    {
        if (steps.empty())
            return Step{-1, EIO};
        Step step = steps.front();
        steps.pop_front();
        return step;
    }

    std::vector<hid_device_info> list_;
    int deviceToken_ = 0;
};
