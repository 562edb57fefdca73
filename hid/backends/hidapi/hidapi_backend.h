#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hid_backend.h"
#include "hidapi_calls.h"
#include "hidapi_session.h"
#include "hidraw_nodes.h"
#include "once_per_key.h"
#include "udev_calls.h"

// Real HID devices on Linux: hidapi's hidraw library lists and opens them,
// sysfs gives their report descriptors and udev tells of hot-plug. Paths are
// those of hidraw_path.h.
//
// Threads: Enumerate and WatchChanges run on the UI thread; Open and
// FeatureReportByteLength may run on the worker at the same time.
class HidapiBackend final : public HidBackend {
public:
    // A denied node whose status changed less than this long ago may still
    // be waiting for its udev rule: Open says access may be granted soon.
    // An older one stays root's, so its denial is final.
    static constexpr double kYoungNodeSeconds = 3.0;

    // What the backend talks to. Udev may be null (no hot-plug watch).
    struct System {
        std::shared_ptr<HidapiCalls> Hidapi;
        std::shared_ptr<HidrawNodes> Nodes;
        std::shared_ptr<UdevCalls> Udev;
    };

    explicit HidapiBackend(System system);
    ~HidapiBackend() override;

    std::vector<HidDeviceInfo> Enumerate() override;
    HidOpenResult Open(const std::string& path) override;
    std::uint16_t FeatureReportByteLength(const std::string& path) override;
    std::unique_ptr<HidChangeWatch> WatchChanges(HidEventLoop& loop, std::function<void()> onChange) override;

private:
    // True when node changed so recently that a udev rule may still grant
    // access to it.
    bool IsYoung(const std::string& node) const;
    // Logs why the length of path is unknown (problem not null), once per
    // device until it gives a length: every check-out asks again.
    void NoteUnknownLength(const std::string& path, const char* problem);

    std::shared_ptr<HidapiSession> session_; // shared with open handles
    std::shared_ptr<HidrawNodes> nodes_;
    std::shared_ptr<UdevCalls> udev_;
    OncePerKey unknownLengthSaid_;
};
