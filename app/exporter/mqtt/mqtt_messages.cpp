#include "mqtt_messages.h"

#include "reading_fields.h"
#include "reading_format.h"

namespace {

// "key":value pairs in order; values given as JSON already.
class JsonObject {
public:
    JsonObject& Raw(std::string_view key, std::string_view json)
    {
        text_ += text_.size() > 1 ? "," : "";
        text_ += JsonString(key);
        text_ += ':';
        text_ += json;
        return *this;
    }
    JsonObject& Text(std::string_view key, std::string_view value) { return Raw(key, JsonString(value)); }
    std::string Done() const { return text_ + "}"; }

private:
    std::string text_ = "{";
};

} // namespace

std::string MqttTopics::DaemonStatus() const
{
    return Prefix + "/status";
}

std::string MqttTopics::State(const std::string& sensorId) const
{
    return Prefix + "/" + TopicId(sensorId) + "/state";
}

std::string MqttTopics::Availability(const std::string& sensorId) const
{
    return Prefix + "/" + TopicId(sensorId) + "/availability";
}

std::string TopicId(std::string_view sensorId)
{
    std::string id;
    for (const char c : sensorId) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        id += keep ? c : '_';
    }
    return id.empty() ? "_" : id;
}

std::string StatePayload(const std::string& sensorId, const TimedReading& reading)
{
    std::string line = JsonLine(sensorId, reading);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

std::vector<MqttMessage> DiscoveryConfigs(const SensorSnapshot& sensor, const MqttTopics& topics)
{
    const std::string id = TopicId(sensor.Id);
    const std::string deviceId = "sotra_" + id;
    JsonObject device;
    device.Raw("identifiers", "[" + JsonString(deviceId) + "]")
        .Text("manufacturer", "morvena")
        .Text("model", "Sotra Sens")
        .Text("name", "Sotra Sens " + sensor.Id)
        .Text("sw_version", topics.Version);
    if (!sensor.Serial.empty())
        device.Text("serial_number", sensor.Serial);
    const std::string deviceJson = device.Done();
    const std::string availability = "[" + JsonObject().Text("topic", topics.DaemonStatus()).Done() + "," +
        JsonObject().Text("topic", topics.Availability(sensor.Id)).Done() + "]";

    std::vector<MqttMessage> configs;
    for (const ReadingField& field : ReadingFields()) {
        const HomeAssistantEntity& entity = field.HomeAssistant;
        if (entity.Name == nullptr)
            continue; // a field Home Assistant is not told of
        JsonObject config;
        config.Text("name", entity.Name)
            .Text("unique_id", deviceId + "_" + field.Column)
            .Text("object_id", deviceId + "_" + field.Column)
            .Text("state_topic", topics.State(sensor.Id))
            .Text("value_template", std::string("{{ value_json.") + field.Column + " }}");
        if (entity.Binary)
            config.Text("payload_on", "1").Text("payload_off", "0");
        if (entity.DeviceClass != nullptr)
            config.Text("device_class", entity.DeviceClass);
        if (entity.Unit != nullptr)
            config.Text("unit_of_measurement", entity.Unit);
        if (entity.StateClass != nullptr)
            config.Text("state_class", entity.StateClass);
        if (entity.Diagnostic)
            config.Text("entity_category", "diagnostic");
        config.Raw("availability", availability).Text("availability_mode", "all").Raw("device", deviceJson);
        configs.push_back({topics.DiscoveryPrefix + (entity.Binary ? "/binary_sensor/" : "/sensor/") + deviceId +
                "/" + field.Column + "/config",
            config.Done()});
    }
    return configs;
}
