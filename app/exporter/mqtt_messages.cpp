/*
 * Builds what the publisher sends for each sensor: topic names under the prefix, the state
 * payload, and Home Assistant discovery configs. DiscoveryConfigs walks ReadingFields, skips any
 * column without an entry in kEntities, and builds one retained config per remaining field with
 * JsonObject. Each config points Home Assistant at the sensor's state topic and at two
 * availability topics, and describes the device the sensor belongs to. Sensor ids pass through
 * TopicId before they enter any topic, so characters that would add topic levels or wildcards
 * never reach the broker.
 */
#include "mqtt_messages.h"

#include "reading_fields.h"
#include "reading_format.h"

namespace {

// What Home Assistant needs of each field beyond its column name.
struct EntityKind {
    const char* Column;
    const char* Name;
    const char* Unit; // nullptr: none
    const char* DeviceClass; // nullptr: none
    bool Diagnostic;
};

// One entry per field Home Assistant is told of. Diagnostic entries are the sensor's settings:
// they get entity_category diagnostic and never a state_class.
const EntityKind kEntities[] = {
    {"temperature_c", "Temperature", "°C", "temperature", false},
    {"humidity_pct", "Humidity", "%", "humidity", false},
    {"level_out", "LEVEL output", nullptr, "running", false},
    {"toffs_c", "Temperature offset", "°C", nullptr, true},
    {"disptime_s", "Display time", "s", nullptr, true},
    {"ton_c", "LEVEL on temperature", "°C", nullptr, true},
    {"toff_c", "LEVEL off temperature", "°C", nullptr, true},
    {"hon_pct", "LEVEL on humidity", "%", nullptr, true},
    {"hoff_pct", "LEVEL off humidity", "%", nullptr, true},
    {"active_high", "LEVEL active-high", nullptr, nullptr, true},
};

// Linear search over the ten entries; nullptr when the column has none.
const EntityKind* KindOf(std::string_view column)
{
    for (const EntityKind& kind : kEntities) {
        if (column == kind.Column)
            return &kind;
    }
    return nullptr;
}

// "key":value pairs in order; values given as JSON already.
class JsonObject {
public:
    // A comma goes in only once something follows the opening "{": the first Raw on "{" gives
    // {"a":1, the next sees size 7 and adds ",". The json argument is taken as given, unchecked.
    JsonObject& Raw(std::string_view key, std::string_view json)
    {
        text_ += text_.size() > 1 ? "," : "";
        text_ += JsonString(key);
        text_ += ':';
        text_ += json;
        return *this;
    }
    JsonObject& Text(std::string_view key, std::string_view value) { return Raw(key, JsonString(value)); }
    // Const, so it may be called again; each call closes a copy.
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

// Every character outside A-Z, a-z, 0-9, '-' and '_' becomes '_', so "a/b+c" gives "a_b_c". An
// empty id gives "_", so the topic never has an empty level.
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

std::string StatePayload(const std::string& sensorId, const SensorReading& reading)
{
    // A trailing newline, when JsonLine gives one, is dropped so the payload is the JSON object
    // alone.
    std::string line = JsonLine(sensorId, reading);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

std::vector<MqttMessage> DiscoveryConfigs(const SensorSnapshot& sensor, const MqttTopics& topics)
{
    // Built from the cleaned id, so the device id and each unique_id never carry characters
    // TopicId removes.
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
    // Two topics with availability_mode "all": an entity is available only while both the daemon
    // status and the sensor's availability say online, so the daemon's "offline" marks every
    // entity unavailable at once.
    const std::string availability = "[" + JsonObject().Text("topic", topics.DaemonStatus()).Done() + "," +
        JsonObject().Text("topic", topics.Availability(sensor.Id)).Done() + "]";

    std::vector<MqttMessage> configs;
    for (const ReadingField& field : ReadingFields()) {
        const EntityKind* kind = KindOf(field.Column);
        if (kind == nullptr)
            continue; // a field Home Assistant is not told of yet
        // level_out is the only binary sensor: it goes under binary_sensor, takes "1" and "0" as
        // on and off, and gets no state_class.
        const bool binary = std::string_view(field.Column) == "level_out";
        JsonObject config;
        config.Text("name", kind->Name)
            .Text("unique_id", deviceId + "_" + field.Column)
            .Text("object_id", deviceId + "_" + field.Column)
            .Text("state_topic", topics.State(sensor.Id))
            .Text("value_template", std::string("{{ value_json.") + field.Column + " }}");
        if (binary)
            config.Text("payload_on", "1").Text("payload_off", "0");
        if (kind->DeviceClass != nullptr)
            config.Text("device_class", kind->DeviceClass);
        if (kind->Unit != nullptr)
            config.Text("unit_of_measurement", kind->Unit);
        if (!binary && !kind->Diagnostic)
            config.Text("state_class", "measurement"); // settings are no series worth statistics
        if (kind->Diagnostic)
            config.Text("entity_category", "diagnostic");
        config.Raw("availability", availability).Text("availability_mode", "all").Raw("device", deviceJson);
        // With discovery prefix "ha", sensor "s1" and column temperature_c:
        // "ha/sensor/sotra_s1/temperature_c/config".
        configs.push_back({topics.DiscoveryPrefix + (binary ? "/binary_sensor/" : "/sensor/") + deviceId + "/" +
                field.Column + "/config",
            config.Done()});
    }
    return configs;
}
