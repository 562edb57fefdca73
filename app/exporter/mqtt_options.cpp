/*
 * Checks and reads the MQTT settings from the command line: the broker URL into Tls, Host and
 * Port, the topic prefix, and the user name and password from a file. Each function returns false
 * with a message that names its option. ReadMqttCredentials writes options only once every check
 * has passed; ParseBrokerUrl sets Tls as soon as it knows the scheme and Host and Port only at its
 * end. The credentials never come from the URL, so they stay out of the process list.
 */
#include "mqtt_options.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "command_line.h"

namespace {

bool IsHostName(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool IsIpv6Literal(std::string_view host)
{
    if (host.empty())
        return false;
    for (const char c : host) {
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
        if (!ok)
            return false;
    }
    return host.find(':') != std::string_view::npos;
}

} // namespace

bool ParseBrokerUrl(std::string_view url, MqttOptions& options, std::string& error)
{
    const std::string quoted = "'" + std::string(url) + "'";
    std::string_view rest = url;
    if (rest.starts_with("mqtt://")) {
        // Set here even when a later check fails.
        options.Tls = false;
        rest.remove_prefix(7);
    } else if (rest.starts_with("mqtts://")) {
        options.Tls = true;
        rest.remove_prefix(8);
    } else {
        error = "--mqtt.broker takes mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not " + quoted;
        return false;
    }
    if (rest.ends_with('/'))
        rest.remove_suffix(1);
    // Any '@' is taken for user information, wherever it stands.
    if (rest.find('@') != std::string_view::npos) {
        error = "--mqtt.broker: no user or password in the URL (they would show in the process list); "
                "name a file with --mqtt.credentials-file";
        return false;
    }
    std::string_view host;
    std::string_view port;
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) {
            error = "--mqtt.broker: no ']' after the IPv6 address in " + quoted;
            return false;
        }
        // "[::1]:1884" gives host "::1", then rest ":1884" and port "1884".
        host = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        if (!IsIpv6Literal(host)) {
            error = "--mqtt.broker: not an IPv6 address between the brackets of " + quoted;
            return false;
        }
        if (!rest.empty() && !rest.starts_with(':')) {
            error = "--mqtt.broker: nothing but :PORT may follow the host in " + quoted;
            return false;
        }
        // A lone ":" would leave an empty port and so the default; it is kept as ":" so
        // ParseWholeNumber refuses it.
        if (!rest.empty())
            port = rest.substr(1);
        else
            port = {};
        if (rest == ":")
            port = ":"; // a colon with no port: refused below
    } else {
        const auto colon = rest.find(':');
        host = rest.substr(0, colon);
        // "h:" likewise keeps port ":" to be refused; no colon leaves port empty.
        if (colon != std::string_view::npos)
            port = rest.substr(colon + 1).empty() ? std::string_view(":") : rest.substr(colon + 1);
        if (!IsHostName(host)) {
            error = "--mqtt.broker: no host name or address in " + quoted;
            return false;
        }
    }
    // The scheme's default, kept when the URL names no port.
    long number = options.Tls ? MqttOptions::kTlsPort : MqttOptions::kPlainPort;
    if (!port.empty() && !ParseWholeNumber(port, 1, 65535, number)) {
        error = "--mqtt.broker: the port must be a number from 1 to 65535 in " + quoted;
        return false;
    }
    options.Host = std::string(host);
    options.Port = static_cast<std::uint16_t>(number);
    return true;
}

bool IsTopicPrefix(std::string_view prefix)
{
    // No empty level and no slash at either end: "a/b" passes; "/a", "a/" and "a//b" fail.
    if (prefix.empty() || prefix.front() == '/' || prefix.back() == '/' || prefix.find("//") != std::string_view::npos)
        return false;
    for (const char c : prefix) {
        // Wildcards and control characters would make it no publishable topic.
        if (c == '+' || c == '#' || c == '\0' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

bool ReadMqttCredentials(const std::string& path, MqttOptions& options, std::string& error)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0) {
        error = "--mqtt.credentials-file: cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "--mqtt.credentials-file: '" + path + "' is not a file";
        return false;
    }
    // Only a bit for other users refuses the file; group read is allowed.
    if ((status.st_mode & S_IROTH) != 0) {
        error = "--mqtt.credentials-file: '" + path + "' may be read by every user of this machine; " +
            "chmod o-r it first";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "--mqtt.credentials-file: cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = "--mqtt.credentials-file: cannot read '" + path + "'";
        return false;
    }
    std::string all = text.str();
    // Checked after reading: a file over 4096 bytes is refused, whatever it holds.
    if (all.size() > 4096) {
        error = "--mqtt.credentials-file: '" + path + "' is too long for a user name and a password";
        return false;
    }
    // "u\np" and "u\np\n" both give user "u" and password "p"; "u\r\np\r\n" too, once the carriage
    // returns go. "u\n" gives an empty password, which passes; "u\np\nx" leaves a newline in the
    // password and fails.
    const auto firstEnd = all.find('\n');
    if (firstEnd == std::string::npos) {
        error = "--mqtt.credentials-file: '" + path +
            "' needs the user name on its first line and the "
            "password on its second";
        return false;
    }
    std::string user = all.substr(0, firstEnd);
    std::string password = all.substr(firstEnd + 1);
    if (password.ends_with('\n'))
        password.pop_back();
    for (std::string* part : {&user, &password}) {
        if (part->ends_with('\r'))
            part->pop_back(); // written on Windows
    }
    // An empty first line fails, as does a third line or a second trailing newline.
    if (user.empty() || password.find('\n') != std::string::npos) {
        error = "--mqtt.credentials-file: '" + path +
            "' needs the user name on its first line and the "
            "password on its second, nothing more";
        return false;
    }
    options.Username = std::move(user);
    options.Password = std::move(password);
    return true;
}
