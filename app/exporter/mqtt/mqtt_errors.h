#pragma once

#include <string>

// libmosquitto's result code as a clause of a log line (no final '.'):
// errno's text for a system call's failure, and a text of our own for the
// codes the library's own table leaves as "Unknown error" (the keepalive
// that ran out, a timeout, a malformed packet, ...).
std::string MqttErrorText(int code);

// Why the broker ended a session that worked, from an MQTT v5 reason code
// (in DISCONNECT): "another client connected with the same client id" for
// a session taken over.
std::string MqttDisconnectText(int reason);
