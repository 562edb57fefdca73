// libmosquitto's result codes and MQTT 5's reasons as the log says them:
// never the library's "Unknown error" for a code it has.
#include <string>

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <gtest/gtest.h>

#include "mqtt_errors.h"

namespace {

TEST(MqttErrors, EveryLibraryCodeHasAText)
{
    struct Case {
        int Code;
        const char* Text; // nullptr: any text but the library's fallback
    };
    const Case cases[] = {
        {MOSQ_ERR_KEEPALIVE, "the broker stopped answering (no reply to a keepalive ping)"},
        {MOSQ_ERR_CONN_LOST, "The connection was lost"},
        {MOSQ_ERR_EAI, "the host name does not resolve"},
        {MOSQ_ERR_LOOKUP, "the host name does not resolve"},
        {MOSQ_ERR_TIMEOUT, "the broker did not answer in time"},
        {MOSQ_ERR_MALFORMED_PACKET, "the broker sent a malformed packet"},
        {MOSQ_ERR_UNKNOWN, nullptr},
        {MOSQ_ERR_PLUGIN_DEFER, nullptr},
        {MOSQ_ERR_RETAIN_NOT_SUPPORTED, nullptr},
        {MOSQ_ERR_TOPIC_ALIAS_INVALID, nullptr},
        {MOSQ_ERR_ADMINISTRATIVE_ACTION, nullptr},
        {MOSQ_ERR_ALREADY_EXISTS, nullptr},
        {MOSQ_ERR_OVERSIZE_PACKET, nullptr},
        {99, "libmosquitto error 99"},
    };
    for (const Case& c : cases) {
        const std::string text = MqttErrorText(c.Code);
        if (c.Text != nullptr) {
            EXPECT_EQ(text, c.Text) << c.Code;
        }
        EXPECT_EQ(text.find("Unknown error"), std::string::npos) << c.Code << ": " << text;
        EXPECT_FALSE(text.empty() || text.ends_with('.')) << c.Code << ": " << text;
    }
}

TEST(MqttErrors, TheBrokersReasonsForEndingASession)
{
    EXPECT_EQ(MqttDisconnectText(MQTT_RC_SESSION_TAKEN_OVER), "another client connected with the same client id");
    EXPECT_EQ(MqttDisconnectText(MQTT_RC_SERVER_SHUTTING_DOWN), "the broker is shutting down");
    EXPECT_EQ(MqttDisconnectText(MQTT_RC_QUOTA_EXCEEDED), "Quota exceeded (reason code 151)");
}

} // namespace
