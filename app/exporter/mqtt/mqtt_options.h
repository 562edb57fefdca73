#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Where and how sotra-exporter publishes to an MQTT broker; empty Host: it
// does not.
struct MqttOptions {
    static constexpr std::uint16_t kPlainPort = 1883;
    static constexpr std::uint16_t kTlsPort = 8883;
    static constexpr int kMaxIntervalSeconds = 3600;

    std::string Host; // a name or an address (IPv6 without brackets)
    std::uint16_t Port = kPlainPort;
    bool Tls = false; // mqtts://
    std::string CaFile; // empty: the system's CA store
    std::string Username; // from the credentials file; empty: anonymous
    std::string Password;
    std::string TopicPrefix = "sotra";
    bool Discovery = true;
    std::string DiscoveryPrefix = "homeassistant";
    int IntervalSeconds = 1; // at most one state per sensor this often
    std::string ClientId; // empty: MqttClientId()'s, one of this process's own
    int KeepAliveSeconds = 30; // the broker is pinged after this long quiet

    bool Enabled() const noexcept { return !Host.empty(); }
};

// "mqtt://HOST[:PORT]" or "mqtts://HOST[:PORT]", HOST a name, an IPv4
// address or an IPv6 one in brackets; nothing after the port but an
// optional "/". A user or password in the URL is refused: they would show
// in the process list. False with a one-line reason.
bool ParseBrokerUrl(std::string_view url, MqttOptions& options, std::string& error);

// A topic prefix: one or more levels, no wildcard, no empty level (so no
// leading, trailing or double "/").
bool IsTopicPrefix(std::string_view prefix);

// A client id given with --mqtt.client-id: 1 to 64 letters, digits, '-',
// '_', '.' or ':', which every broker takes and a log line shows as they are.
inline constexpr std::size_t kMaxClientIdBytes = 64;
bool IsClientId(std::string_view id);

// Reads the broker's user name and password from path: the user name on the
// first line, the password on the second (both whole lines, so a password
// may hold spaces and colons; a final line break and a UTF-8 byte-order
// mark are optional). A file other users may read is refused, as ssh
// refuses such a key, and so is one over kMaxCredentialsBytes, without
// reading more of it than that. False with a one-line reason.
inline constexpr long kMaxCredentialsBytes = 4096;
bool ReadMqttCredentials(const std::string& path, MqttOptions& options, std::string& error);
