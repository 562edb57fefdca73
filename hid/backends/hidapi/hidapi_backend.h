#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hid_backend.h"
#include "once_per_key.h"
#include "hidapi_calls.h"
#include "hidapi_session.h"
#include "hidraw_nodes.h"
#include "udev_calls.h"

// Real HID devices on Linux: hidapi's hidraw library lists and opens them,
// sysfs gives their report descriptors and udev tells of hot-plug. Paths are
// those of hidraw_path.h.
//
// Threads: Enumerate and WatchChanges run on the UI thread; Open and
// FeatureReportByteLength may run on the worker at the same time.
class HidapiBackend final : public HidBackend {
public:
    using Pause = std::function<void(std::chrono::milliseconds)>;

    // How long a denied open is tried again while the node is young: a udev
    // rule may not have granted access yet right after plug-in.
    static constexpr std::chrono::milliseconds kDeniedRetryWindow{2000};
    static constexpr std::chrono::milliseconds kDeniedRetryStep{100};
    // A node whose status changed longer ago than this is not waiting for a
    // rule any more, so a denied open fails at once.
    static constexpr double kYoungNodeSeconds = 3.0;

    // What the backend talks to. Udev may be null (no hot-plug watch).
    struct System {
        std::shared_ptr<HidapiCalls> Hidapi;
        std::shared_ptr<HidrawNodes> Nodes;
        std::shared_ptr<UdevCalls> Udev;
        Pause PauseFor;  // waits between tries of a denied open
    };

    explicit HidapiBackend(System system);
    ~HidapiBackend() override;

    std::vector<HidDeviceInfo> Enumerate() override;
    HidOpenResult Open(const std::string& path) override;
    std::uint16_t FeatureReportByteLength(const std::string& path) override;
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop& loop, std::function<void()> onChange) override;

private:
    // Waits out the udev rule for a young node; returns open()'s errno.
    int CheckAccessWithRetry(const std::string& node);
    // Logs why the length of path is unknown (problem not null), once per
    // device until it gives a length: every check-out asks again.
    void NoteUnknownLength(const std::string& path, const char* problem);

    std::shared_ptr<HidapiSession> session_;  // shared with open handles
    std::shared_ptr<HidrawNodes> nodes_;
    std::shared_ptr<UdevCalls> udev_;
    Pause pause_;
    OncePerKey unknownLengthSaid_;
};
