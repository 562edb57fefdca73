#pragma once

#include <chrono>
#include <functional>
#include <ostream>

#include "hid_backend.h"
#include "probe_options.h"

// Waits between tries of a read or an open; tests pass one that does not sleep.
using ProbePause = std::function<void(std::chrono::milliseconds)>;

// Tries to read a status report this often before giving up.
inline constexpr int kProbeReadAttempts = 5;
inline constexpr std::chrono::milliseconds kProbeReadRetryPause{50};
// A node just made may still wait for its udev rule (the open says access may
// be granted soon): the probe tries it again this often, this far apart.
inline constexpr int kProbeAccessAttempts = 30;
inline constexpr std::chrono::milliseconds kProbeAccessRetryPause{100};

// Lists the backend's devices, checks each against the sensor's identity,
// tries to open it and asks its feature length; with options.Read also
// reads and prints one status report of the first usable sensor. Writes the
// format that ProbeUsage() documents to out and returns the exit status.
int RunProbe(HidBackend& backend, const ProbeOptions& options, std::ostream& out, const ProbePause& pause);
