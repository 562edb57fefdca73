// What the exporter publishes, short of a broker: topic ids made safe, and
// the state's numbers in the C locale whatever locale the program runs in.
#include <clocale>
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
    SensorReading reading;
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
    reading.UnixSeconds = 1797000123.456;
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

} // namespace
