#include "sensor_control_client.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) { }
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

ControlProtocol::Reply Failure(std::string message)
{
    ControlProtocol::Reply reply;
    reply.Error = std::move(message);
    return reply;
}

std::string ErrnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

SensorControlClient::SensorControlClient(std::string socketPath, int timeoutMs)
    : socketPath_(std::move(socketPath)), timeoutMs_(timeoutMs)
{ }

ControlProtocol::Reply SensorControlClient::Request(const std::vector<std::string>& fields) const
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath_.size() >= sizeof(address.sun_path))
        return Failure("control socket path too long");
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);

    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.Fd() < 0)
        return Failure(ErrnoText("socket"));
    if (::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return Failure(ErrnoText(("connect " + socketPath_).c_str()));
    }

    const std::string line = ControlProtocol::JoinLine(fields);
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(socket.Fd(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Failure(ErrnoText("send"));
        sent += static_cast<std::size_t>(n);
    }

    std::string reply;
    for (;;) {
        pollfd p{socket.Fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs_);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Failure("no reply from " + socketPath_ + " in time");
        if (ready < 0)
            return Failure(ErrnoText("poll"));
        char buffer[512];
        const ssize_t n = ::recv(socket.Fd(), buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure(ErrnoText("recv"));
        if (n == 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(n));
        if (reply.find('\n') != std::string::npos || reply.size() > ControlProtocol::kMaxLine)
            break;
    }
    if (reply.find('\n') == std::string::npos)
        return Failure("incomplete reply from " + socketPath_);
    return ControlProtocol::ParseReply(reply);
}
