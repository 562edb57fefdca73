// What the exporter publishes, short of a broker: topic ids made safe, and
// the state's numbers in the C locale whatever locale the program runs in.
#include <clocale>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "mqtt_messages.h"

namespace {

TEST(MqttMessages, SensorIdsBecomeOneSafeTopicLevel)
{
    struct Case {
        const char* Id;
        const char* Topic;
    };
    const Case cases[] = {
        {"sim-1", "sim-1"},
        {"1-1.2", "1-1_2"},
        {"usb/3-2:1.0", "usb_3-2_1_0"},
        {"a+b#c", "a_b_c"},
        {"", "_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TopicId(c.Id), c.Topic) << c.Id;
    MqttTopics topics;
    topics.Prefix = "home/cellar";
    EXPECT_EQ(topics.State("1-1.2"), "home/cellar/1-1_2/state");
    EXPECT_EQ(topics.Availability("1-1.2"), "home/cellar/1-1_2/availability");
    EXPECT_EQ(topics.DaemonStatus(), "home/cellar/status");
}

TEST(MqttMessages, StateNumbersIgnoreACommaLocale)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr)
        GTEST_SKIP() << "no comma locale on this system";
    TimedReading reading;
    reading.Report.Temp = 31;
    reading.Report.Hum = 87;
    reading.Report.LevelOut = true;
    reading.Report.Toffs = -3;
    reading.Report.DispTime = 7;
    reading.Report.Ton = 34;
    reading.Report.Toff = 45;
    reading.Report.Hon = 61;
    reading.Report.Hoff = 72;
    reading.Report.ActLevel = false;
    reading.TimeMs = 1'797'000'123'456;
    const std::string payload = StatePayload("1-1.2", reading);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(payload,
        "{\"time_utc\":\"2026-12-11T14:42:03.456Z\",\"sensor\":\"1-1.2\",\"temperature_c\":31,\"humidity_pct\":87,"
        "\"level_out\":1,\"toffs_c\":-3,\"disptime_s\":7,\"ton_c\":34,\"toff_c\":45,\"hon_pct\":61,\"hoff_pct\":72,"
        "\"active_high\":0}");
}

TEST(MqttMessages, DiscoveryConfigsNameTheDeviceAndEscapeItsTexts)
{
    SensorSnapshot sensor;
    sensor.Id = "1-1.2";
    sensor.Serial = "SN\"7";
    MqttTopics topics;
    topics.Version = "1.2.3";
    const auto configs = DiscoveryConfigs(sensor, topics);
    ASSERT_EQ(configs.size(), 10u);
    EXPECT_EQ(configs[0].Topic, "homeassistant/sensor/sotra_1-1_2/temperature_c/config");
    EXPECT_EQ(configs[2].Topic, "homeassistant/binary_sensor/sotra_1-1_2/level_out/config");
    for (const MqttMessage& config : configs) {
        EXPECT_NE(config.Payload.find("\"serial_number\":\"SN\\\"7\""), std::string::npos) << config.Payload;
        EXPECT_NE(config.Payload.find("\"name\":\"Sotra Sens 1-1.2\""), std::string::npos) << config.Payload;
    }
}

// Every config as Home Assistant reads it, byte for byte: the entities' names,
// units, device and state classes come from the field table, and a change
// there shows here.
TEST(MqttMessages, DiscoveryConfigsAreTheSameBytes)
{
    SensorSnapshot sensor;
    sensor.Id = "2-1.3";
    sensor.Serial = "SN-0593";
    MqttTopics topics;
    topics.Prefix = "home/cellar";
    topics.DiscoveryPrefix = "ha";
    topics.Version = "4.5.6";
    // Each config ends with the same availability and device.
    const std::string tail = R"(,"availability":[{"topic":"home/cellar/status"},{"topic":"home/cellar/2-1_3/availability"}],)"
                             R"("availability_mode":"all","device":{"identifiers":["sotra_2-1_3"],"manufacturer":"morvena",)"
                             R"("model":"Sotra Sens","name":"Sotra Sens 2-1.3","sw_version":"4.5.6","serial_number":"SN-0593"}})";
    const MqttMessage expected[] = {
        {"ha/sensor/sotra_2-1_3/temperature_c/config",
            R"({"name":"Temperature","unique_id":"sotra_2-1_3_temperature_c","object_id":"sotra_2-1_3_temperature_c","state_topic":"home/cellar/2-1_3/state","value_template":"{{ value_json.temperature_c }}","device_class":"temperature","unit_of_measurement":"°C","state_class":"measurement")"},
        {"ha/sensor/sotra_2-1_3/humidity_pct/config",
            R"({"name":"Humidity","unique_id":"sotra_2-1_3_humidity_pct","object_id":"sotra_2-1_3_humidity_pct","state_topic":"home/cellar/2-1_3/state","value_template":"{{ value_json.humidity_pct }}","device_class":"humidity","unit_of_measurement":"%","state_class":"measurement")"},
        {"ha/binary_sensor/sotra_2-1_3/level_out/config",
            R"({"name":"LEVEL output","unique_id":"sotra_2-1_3_level_out","object_id":"sotra_2-1_3_level_out","state_topic":"home/cellar/2-1_3/state","value_template":"{{ value_json.level_out }}","payload_on":"1","payload_off":"0","device_class":"running")"},
        {"ha/sensor/sotra_2-1_3/toffs_c/config",
            R"({"name":"Temperature offset","unique_id":"sotra_2-1_3_toffs_c","object_id":"sotra_2-1_3_toffs_c","state_topic":"home/cellar/2-1_3/state","value_template":"{{ value_json.toffs_c }}","unit_of_measurement":"°C","entity_category":"diagnostic")"},
        {"ha/sensor/sotra_2-1_3/disptime_s/config",
            R"({"name":"Display time","unique_id":"sotra_2-1_3_disptime_s","object_id":"sotra_2-1_3_disptime_s","state_topic":"home/cellar/2-1_3/state","value_template":"{{ value_json.disptime_s }}","unit_of_measurement":"s","entity_category":"diagnostic")"},
        {"ha/sensor/sotra_2-1_3/ton_c/config",
            R"({"name":"LEVEL on temperature","unique_id":"sotra_2-1_3_ton_c","object_id":"sotra_2-1_3_ton_c","state_topic":"home/cellar/2-1_3/state","value_template":"{{ value_json.ton_c }}","unit_of_measurement":"°C","entity_category":"diagnostic")"},
        {"ha/sensor/sotra_2-1_3/toff_c/config",
            R"({"name":"LEVEL off temperature","unique_id":"sotra_2-1_3_toff_c","object_id":"sotra_2-1_3_toff_c","state_topic":"home/cellar/2-1_3/state","value_template":"{{ value_json.toff_c }}","unit_of_measurement":"°C","entity_category":"diagnostic")"},
        {"ha/sensor/sotra_2-1_3/hon_pct/config",
            R"({"name":"LEVEL on humidity","unique_id":"sotra_2-1_3_hon_pct","object_id":"sotra_2-1_3_hon_pct","state_topic":"home/cellar/2-1_3/state","value_template":"{{ value_json.hon_pct }}","unit_of_measurement":"%","entity_category":"diagnostic")"},
        {"ha/sensor/sotra_2-1_3/hoff_pct/config",
            R"({"name":"LEVEL off humidity","unique_id":"sotra_2-1_3_hoff_pct","object_id":"sotra_2-1_3_hoff_pct","state_topic":"home/cellar/2-1_3/state","value_template":"{{ value_json.hoff_pct }}","unit_of_measurement":"%","entity_category":"diagnostic")"},
        {"ha/sensor/sotra_2-1_3/active_high/config",
            R"({"name":"LEVEL active-high","unique_id":"sotra_2-1_3_active_high","object_id":"sotra_2-1_3_active_high","state_topic":"home/cellar/2-1_3/state","value_template":"{{ value_json.active_high }}","entity_category":"diagnostic")"},
    };
    const auto configs = DiscoveryConfigs(sensor, topics);
    ASSERT_EQ(configs.size(), std::size(expected));
    for (std::size_t i = 0; i < configs.size(); ++i) {
        EXPECT_EQ(configs[i].Topic, expected[i].Topic);
        EXPECT_EQ(configs[i].Payload, expected[i].Payload + tail) << expected[i].Topic;
    }
}

} // namespace
