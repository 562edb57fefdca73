#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sensor_fleet.h"

// One message to publish; every message sotra-exporter sends is retained,
// so a subscriber coming later sees the newest at once.
struct MqttMessage {
    std::string Topic;
    std::string Payload;
};

// The topics and names of one publisher.
struct MqttTopics {
    std::string Prefix = "sotra";
    std::string DiscoveryPrefix = "homeassistant";
    std::string Version; // the program's, shown as the device's software

    // "<prefix>/status": "online" while the daemon is connected, "offline"
    // as its last will and when it stops.
    std::string DaemonStatus() const;
    // "<prefix>/<topic id>/state" and ".../availability".
    std::string State(const std::string& sensorId) const;
    std::string Availability(const std::string& sensorId) const;
};

// A sensor's id as one topic level and a Home Assistant object id: letters,
// digits, '-' and '_' kept, anything else (the '.' of a USB port, '/', the
// wildcards) as '_'.
std::string TopicId(std::string_view sensorId);

// The state message's payload: one JSON object, time_utc, sensor and the
// reading's fields (temperature_c, humidity_pct, level_out, the seven
// settings) as integers written in the C locale.
std::string StatePayload(const std::string& sensorId, const TimedReading& reading);

// Home Assistant's discovery configs of one sensor: temperature and
// humidity as measurements, the LEVEL output as a binary sensor, the seven
// settings as diagnostic sensors, all under one device named by the stable
// id and all unavailable unless both the daemon and the sensor are online.
std::vector<MqttMessage> DiscoveryConfigs(const SensorSnapshot& sensor, const MqttTopics& topics);
