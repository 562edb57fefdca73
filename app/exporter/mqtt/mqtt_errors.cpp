#include "mqtt_errors.h"

#include <cerrno>
#include <cstring>

#include <mosquitto.h>
#include <mqtt_protocol.h>

namespace {

std::string Clause(const char* text)
{
    std::string clause = text != nullptr ? text : "";
    if (clause.ends_with('.'))
        clause.pop_back(); // a clause of our line, not a sentence
    return clause;
}

} // namespace

std::string MqttErrorText(int code)
{
    switch (code) {
    case MOSQ_ERR_ERRNO:
        return std::strerror(errno);
    case MOSQ_ERR_EAI:
    case MOSQ_ERR_LOOKUP:
        return "the host name does not resolve";
    case MOSQ_ERR_UNKNOWN:
        return "an error libmosquitto does not name";
    case MOSQ_ERR_PLUGIN_DEFER:
        return "the broker deferred the request";
    case MOSQ_ERR_KEEPALIVE:
        return "the broker stopped answering (no reply to a keepalive ping)";
    case MOSQ_ERR_MALFORMED_PACKET:
        return "the broker sent a malformed packet";
    case MOSQ_ERR_TIMEOUT:
        return "the broker did not answer in time";
    case MOSQ_ERR_RETAIN_NOT_SUPPORTED:
        return "the broker does not keep retained messages";
    case MOSQ_ERR_TOPIC_ALIAS_INVALID:
        return "the broker sent an invalid topic alias";
    case MOSQ_ERR_ADMINISTRATIVE_ACTION:
        return "the broker's administrator ended the session";
    case MOSQ_ERR_ALREADY_EXISTS:
        return "it exists already";
    default:
        break;
    }
    const std::string text = Clause(mosquitto_strerror(code));
    if (text.empty() || text == "Unknown error")
        return "libmosquitto error " + std::to_string(code);
    return text;
}

std::string MqttDisconnectText(int reason)
{
    switch (reason) {
    case MQTT_RC_SESSION_TAKEN_OVER:
        return "another client connected with the same client id";
    case MQTT_RC_KEEP_ALIVE_TIMEOUT:
        return "the broker heard nothing from us within the keepalive";
    case MQTT_RC_ADMINISTRATIVE_ACTION:
        return "the broker's administrator ended the session";
    case MQTT_RC_SERVER_SHUTTING_DOWN:
        return "the broker is shutting down";
    default:
        break;
    }
    const std::string text = Clause(mosquitto_reason_string(reason));
    return text.empty() ? "reason code " + std::to_string(reason) : text + " (reason code " + std::to_string(reason) + ")";
}
