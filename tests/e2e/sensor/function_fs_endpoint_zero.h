#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <linux/usb/functionfs.h>

// The control endpoint of one FunctionFS function: mounts the function's
// file system, opens ep0 and hands the kernel our descriptors. Then the
// owner reads events one at a time and answers each SETUP before the next
// read: with data (IN), by taking the data stage (OUT), or with a stall.
// The destructor closes ep0 and unmounts.
class FunctionFsEndpointZero {
public:
    FunctionFsEndpointZero(std::string mountPoint, const std::string& instance);
    ~FunctionFsEndpointZero();
    FunctionFsEndpointZero(const FunctionFsEndpointZero&) = delete;
    FunctionFsEndpointZero& operator=(const FunctionFsEndpointZero&) = delete;

    int Fd() const { return ep0_; }

    // The next event; nothing when none could be read (the caller polls ep0
    // first, so that is an error or a race with unbinding).
    std::optional<usb_functionfs_event> ReadEvent();

    // Answers an IN request with data (at most what the host asked for).
    // False when the host cancelled the request meanwhile.
    bool SendData(const usb_ctrlrequest& setup, const void* data, std::size_t length);
    // Takes the data stage of an OUT request (none when wLength is 0) and
    // lets the status stage complete. Returns the bytes read, or nothing when
    // the host cancelled the request.
    std::optional<std::size_t> ReceiveData(const usb_ctrlrequest& setup, std::uint8_t* buffer, std::size_t capacity);
    // Refuses the request: zero-length I/O against its direction.
    void Stall(const usb_ctrlrequest& setup);

private:
    std::string mountPoint_;
    bool mounted_ = false;
    int ep0_ = -1;
};
