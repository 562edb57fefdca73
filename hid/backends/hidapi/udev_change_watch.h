#pragma once

#include <functional>
#include <memory>

#include "hid_backend.h"
#include "hid_event_loop.h"
#include "udev_calls.h"

// Watches hidraw devices come and go through a udev monitor, whose socket
// the event loop watches. Events come from udevd (after its rules have set
// the node's permissions) or, where no udevd runs, straight from the kernel.
//
// Returns null when udev cannot be used; the caller then polls.
std::unique_ptr<HidChangeWatch> StartUdevChangeWatch(
    std::shared_ptr<UdevCalls> calls, HidEventLoop& loop, std::function<void()> onChange);
