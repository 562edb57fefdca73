#pragma once

#include <string>

// The largest CA file taken: the system's whole bundle is under 300 kB.
inline constexpr long kMaxCaFileBytes = 4L * 1024 * 1024;

// Whether path holds what TLS will need of --mqtt.ca-file: at least one PEM
// certificate, every one whole, nothing cut or damaged. libmosquitto loads
// the file only when it connects, so a bad one would fail at every retry
// for ever; checked at start instead. Other PEM blocks (a key beside the
// certificate) are passed over, as OpenSSL does. False with a one-line
// reason.
bool CheckMqttCaFile(const std::string& path, std::string& error);
