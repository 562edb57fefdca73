#pragma once

#include <string>
#include <vector>

#include "control_protocol.h"

// Talks to one emulated sensor over its control socket: one request, one
// reply, each bounded by a timeout so a stuck emulator fails the caller
// instead of hanging it.
class SensorControlClient {
public:
    explicit SensorControlClient(std::string socketPath, int timeoutMs = 5000);

    // Sends the fields as one request. A failure to connect or a missing
    // reply comes back as an ERR reply saying so.
    ControlProtocol::Reply Request(const std::vector<std::string>& fields) const;

    const std::string& SocketPath() const { return socketPath_; }

private:
    std::string socketPath_;
    int timeoutMs_;
};
