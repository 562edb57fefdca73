#include "mqtt_options.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        options.Tls = false;
        rest.remove_prefix(7);
    } else if (rest.starts_with("mqtts://")) {
        options.Tls = true;
        rest.remove_prefix(8);
    } else {
        error = "--mqtt.broker takes mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not " + quoted;
        return false;
    }
    if (rest.find('@') != std::string_view::npos) {
        error = "--mqtt.broker: no user or password in the URL (they would show in the process list); "
                "name a file with --mqtt.credentials-file";
        return false;
    }
    // A path names no topic in an MQTT URL: say so rather than take it for a
    // part of the port or the host. A lone "/" is harmless.
    const auto slash = rest.find('/', rest.starts_with('[') ? rest.find(']') : 0);
    if (slash != std::string_view::npos) {
        if (slash + 1 != rest.size()) {
            error = "--mqtt.broker: nothing may follow HOST[:PORT] but '/' in " + quoted +
                "; the topics are set by --mqtt.topic-prefix";
            return false;
        }
        rest.remove_suffix(1);
    }
    std::string_view host;
    std::string_view port;
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) {
            error = "--mqtt.broker: no ']' after the IPv6 address in " + quoted;
            return false;
        }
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
        if (!rest.empty())
            port = rest.substr(1);
        else
            port = {};
        if (rest == ":")
            port = ":"; // a colon with no port: refused below
    } else {
        const auto colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string_view::npos)
            port = rest.substr(colon + 1).empty() ? std::string_view(":") : rest.substr(colon + 1);
        if (!IsHostName(host)) {
            error = "--mqtt.broker: no host name or address in " + quoted;
            return false;
        }
    }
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
    if (prefix.empty() || prefix.front() == '/' || prefix.back() == '/' || prefix.find("//") != std::string_view::npos)
        return false;
    for (const char c : prefix) {
        if (c == '+' || c == '#' || c == '\0' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

bool IsClientId(std::string_view id)
{
    if (id.empty() || id.size() > kMaxClientIdBytes)
        return false;
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == ':';
        if (!ok)
            return false;
    }
    return true;
}

bool ReadMqttCredentials(const std::string& path, MqttOptions& options, std::string& error)
{
    // Opened first and checked through the descriptor, so the file checked is
    // the file read; O_NONBLOCK keeps a FIFO from holding the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = "--mqtt.credentials-file: cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct Closer {
        int Fd;
        ~Closer() { ::close(Fd); }
    } closer{fd};
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        error = "--mqtt.credentials-file: cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "--mqtt.credentials-file: '" + path + "' is not a file";
        return false;
    }
    if ((status.st_mode & S_IROTH) != 0) {
        error = "--mqtt.credentials-file: '" + path + "' may be read by every user of this machine; " +
            "chmod o-r it first";
        return false;
    }
    const std::string tooLong =
        "--mqtt.credentials-file: '" + path + "' is too long for a user name and a password";
    if (status.st_size > kMaxCredentialsBytes) {
        error = tooLong;
        return false;
    }
    // Read at most one byte past the bound, whatever the size said: the
    // file may grow between the two.
    std::string all(kMaxCredentialsBytes + 1, '\0');
    std::size_t got = 0;
    while (got < all.size()) {
        const ssize_t n = ::read(fd, all.data() + got, all.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "--mqtt.credentials-file: cannot read '" + path + "': " + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > kMaxCredentialsBytes) {
        error = tooLong;
        return false;
    }
    all.resize(got);
    if (all.starts_with("\xEF\xBB\xBF"))
        all.erase(0, 3); // the byte-order mark Windows editors put first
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
